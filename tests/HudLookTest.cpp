// The match HUD as a player sees it: laid out inside any window shape, player-facing words,
// the damage picture, the pay-out's words, the clock's end, the player's own roof bar.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "content/FontFiles.h"
#include "content/SceneCatalog.h"
#include "content/HudBuilder.h"
#include "content/HudPictures.h"
#include "content/VehicleData.h"
#include "content/VehicleFactory.h"
#include "engine/core/Engine.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/MeshRenderer.h"
#include "engine/store/Prefs.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasLayout.h"
#include "engine/ui/CanvasRenderer.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/match/GamePlayHud.h"
#include "game/match/SpeedReadout.h"
#include "game/state/Constant.h"
#include "support/GameSceneTest.h"

using namespace engine;

namespace {

bool overlap(const ScreenRect& a, const ScreenRect& b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}
bool inside(const ScreenRect& r, float w, float h) { return r.x >= 0 && r.y >= 0 && r.x + r.w <= w && r.y + r.h <= h; }

class HudLookTest : public support::GameSceneTest {
protected:
    void build(int mode) {
        Prefs::setInt("ModeSelection", mode);
        rt->build([&] {
            hud = HudBuilder::build().getComponent<GamePlayHud>();
            GameObject::create("PlayerCar").setTag("Player");
        });
        rt->runFrames(1);
    }
    GameObject* at(const std::string& path) { return rt->find(path, true); }
    bool shown(const std::string& path) { return at(path) && at(path)->activeInHierarchy(); }

    std::unique_ptr<Runtime> rt = std::make_unique<Runtime>();
    GamePlayHud* hud = nullptr;
};

// Every button and readout of a running match, with the touch controls and the stock on
// show, stays inside the window and clear of the others, from 5:4 to 21:9.
TEST_F(HudLookTest, TheHudFitsEveryWindowShapeWithoutOverlaps) {
    Constant::touchControls = TouchDrivingControls::Show::Always;
    Prefs::setInt("Rockets", 2);
    Prefs::setInt("Shields", 1);
    Prefs::setInt("MatchTime", 120);
    build(2); // Flag: the clock and the flag count too
    const std::vector<std::string> readouts = {"HealthFrame", "TimeObject", "FlagObject", "Speedometer"};
    struct Size { float w, h; };
    for (Size s : {Size{800, 600}, Size{1024, 768}, Size{1280, 1024}, Size{1280, 720}, Size{1920, 1080}, Size{2560, 1080}}) {
        SCOPED_TRACE(std::to_string(int(s.w)) + "x" + std::to_string(int(s.h)));
        const CanvasLayout lay(s.w, s.h);
        struct Placed { std::string name; ScreenRect r; };
        std::vector<Placed> boxes;
        for (const auto& e : lay.elements(rt->rootObjects())) {
            const std::string& n = e.object->name();
            const bool button = e.object->getComponent<Button>() != nullptr;
            const bool readout = std::find(readouts.begin(), readouts.end(), n) != readouts.end();
            if (!button && !readout) continue;
            EXPECT_TRUE(inside(e.rect, s.w, s.h)) << n << " at " << e.rect.x << "," << e.rect.y << " " << e.rect.w << "x" << e.rect.h;
            boxes.push_back({n, e.rect});
        }
        ASSERT_GE(boxes.size(), 14u);
        for (size_t i = 0; i < boxes.size(); ++i)
            for (size_t j = i + 1; j < boxes.size(); ++j)
                EXPECT_FALSE(overlap(boxes[i].r, boxes[j].r)) << boxes[i].name << " and " << boxes[j].name;
    }
}

// The buttons say what they do in the player's words; none falls back to its object's name.
TEST_F(HudLookTest, EveryHudButtonCarriesPlayerFacingWords) {
    Constant::touchControls = TouchDrivingControls::Show::Always;
    build(0);
    for (Button* b : rt->findObjectsOfType<Button>(true)) {
        const GameObject& o = b->gameObject();
        std::string words;
        for (Transform* c : o.transform().children())
            if (const Text* t = c->gameObject().getComponent<Text>(); t && c->gameObject().name() == "Label") words = t->text;
        EXPECT_FALSE(words.empty()) << o.name() << " has no words of its own";
        for (const char* internal : {"Pedal", "Steer", "Button", "Gas Pedal"})
            EXPECT_EQ(words.find(internal), std::string::npos) << o.name() << ": " << words;
    }
}

// Damage reddens the window's edges and leaves its middle clear, however low the health.
TEST_F(HudLookTest, DamageIsARedEdgeWithAClearMiddle) {
    build(0);
    hud->callOperation("UpdateHeealth", {0.1f});
    const Image* overlay = hud->HelathEffect2D.get();
    ASSERT_NE(overlay, nullptr);
    EXPECT_GT(overlay->color.a, 0.5f);
    ASSERT_EQ(overlay->sprite, HudPictures::kDamageVignette) << "a plain image is a white wash over everything";
    const PngImage pic = HudPictures::damageVignette();
    auto px = [&](int x, int y) { return &pic.rgba[(static_cast<size_t>(y) * pic.width + x) * 4]; };
    EXPECT_EQ(px(pic.width / 2, pic.height / 2)[3], 0) << "the middle";
    EXPECT_EQ(px(pic.width / 4, pic.height / 2)[3], 0) << "where the HUD's panels and the car are";
    for (const uint8_t* edge : {px(0, pic.height / 2), px(pic.width / 2, 0), px(pic.width - 1, pic.height - 1)}) {
        EXPECT_GT(edge[3], 200);
        EXPECT_GT(edge[0], 150);
        EXPECT_LT(edge[1], 60);
    }
}

// A hit flashes the edges, and the flash fades out within half a second; healing does not.
TEST_F(HudLookTest, AHitFlashesTheEdgesAndFades) {
    build(0);
    GameObject* flash = at("Canvas/HitFlash");
    ASSERT_NE(flash, nullptr);
    EXPECT_FALSE(flash->activeSelf());
    hud->callOperation("UpdateHeealth", {0.8f});
    EXPECT_TRUE(flash->activeSelf());
    const float first = flash->getComponent<Image>()->color.a;
    EXPECT_GT(first, 0.5f);
    rt->advance(0.2);
    EXPECT_LT(flash->getComponent<Image>()->color.a, first);
    rt->advance(0.4);
    EXPECT_FALSE(flash->activeSelf());
    hud->callOperation("UpdateHeealth", {0.9f});
    EXPECT_FALSE(flash->activeSelf()) << "healing is no hit";
}

// "Collect health!" is for driving on: the failure panel's title stands alone.
TEST_F(HudLookTest, TheFailurePanelsTitleIsNotOverlappedByTheHealthHint) {
    build(0);
    hud->callOperation("UpdateHeealth", {0.2f});
    EXPECT_TRUE(shown("Canvas/LowHealthText"));
    hud->callOperation("ShowFailedDialog");
    rt->advance(1.0);
    hud->callOperation("UpdateHeealth", {0.1f}); // the wreck is still being hit
    rt->advance(1.2);
    ASSERT_TRUE(shown("Canvas/FailPanel"));
    for (auto [w, h] : {std::pair{800.0f, 600.0f}, std::pair{1280.0f, 720.0f}}) {
        const CanvasLayout lay(w, h);
        const ScreenRect title = lay.rectOf(*at("Canvas/FailPanel/Title")->getComponent<RectTransform>());
        for (const auto& e : lay.elements(rt->rootObjects())) {
            const Text* t = e.object->getComponent<Text>();
            if (!t || t->text.empty() || e.object == at("Canvas/FailPanel/Title") || e.object->name() == "StartText") continue;
            EXPECT_FALSE(overlap(e.rect, title)) << e.object->name() << " \"" << t->text << "\" over the title";
        }
    }
    EXPECT_FALSE(shown("Canvas/LowHealthText"));
}

// The pay-out says what it is: "Coins earned:" on the counted number's row.
TEST_F(HudLookTest, ThePayOutSaysWhatItsNumberIs) {
    build(0);
    for (const char* panel : {"CompleteDerbyPanel", "CompleteShootPanel", "CompleteFlagPanel", "CompleteVSPanel"}) {
        SCOPED_TRACE(panel);
        at(std::string("Canvas/") + panel)->setActive(true);
        GameObject* caption = at(std::string("Canvas/") + panel + "/CoinCaption");
        GameObject* number = at(std::string("Canvas/") + panel + "/CoinText");
        ASSERT_NE(caption, nullptr);
        ASSERT_NE(number, nullptr);
        EXPECT_EQ(caption->getComponent<Text>()->text, "Coins earned:");
        const CanvasLayout lay(800, 600);
        const ScreenRect c = lay.rectOf(*caption->getComponent<RectTransform>());
        const ScreenRect n = lay.rectOf(*number->getComponent<RectTransform>());
        EXPECT_LT(c.x + c.w, n.x + 1) << "the words come before the number";
        EXPECT_NEAR(c.y + c.h / 2, n.y + n.h / 2, 1) << "on one row";
        at(std::string("Canvas/") + panel)->setActive(false);
    }
}

// The clock stops at 00:00: the last tick must not show "00:0-1".
TEST_F(HudLookTest, TheFlagClockNeverShowsANegativeTime) {
    struct Case { int left; const char* shown; };
    for (Case c : {Case{-1, "00:00"}, Case{-61, "00:00"}, Case{0, "00:00"}, Case{1, "00:01"}})
        EXPECT_EQ(GamePlayHud::timerText(c.left), c.shown) << c.left;
    Prefs::setInt("MatchTime", 1); // a clock that ends at its first tick
    Prefs::setInt("PlayerCount", 1);
    build(2);
    for (int i = 0; i < 4; ++i) {
        rt->advance(1.05);
        const std::string t = at("Canvas/TimeObject/TimeText")->getComponent<Text>()->text;
        EXPECT_EQ(t.find('-'), std::string::npos) << t;
    }
    // Then the ranking: the clock and the count leave the title's place to it.
    rt->advance(8.5);
    EXPECT_TRUE(shown("Canvas/CompleteFlagPanel"));
    EXPECT_FALSE(shown("Canvas/TimeObject"));
    EXPECT_FALSE(shown("Canvas/FlagObject"));
}

TEST(HudSpeedTest, TheSpeedReadsInWholeKilometresAnHourNeverNegative) {
    struct Case { float kmh; const char* shown; };
    for (Case c : {Case{0, "0"}, Case{87.4f, "87"}, Case{87.6f, "88"}, Case{-3, "0"}, Case{NAN, "0"}, Case{5000, "999"}})
        EXPECT_EQ(SpeedReadout::speedText(c.kmh), c.shown) << c.kmh;
}

// The typeface is copied into the build when configuring; the canvas loads it at sizes that
// grow with the window.
TEST(HudFontTest, TheTypefaceIsInTheBuildAndSizedForTheWindow) {
    for (const char* face : {FontFiles::kRegular, FontFiles::kBold}) {
        const std::string path = FontFiles::find(face);
        ASSERT_FALSE(path.empty()) << face;
        std::ifstream in(path, std::ios::binary);
        unsigned char magic[4] = {};
        in.read(reinterpret_cast<char*>(magic), 4);
        EXPECT_EQ(magic[0], 0);
        EXPECT_EQ(magic[1], 1) << path << " is not a TrueType file";
    }
    const auto small = CanvasRenderer::fontSizesFor(600), big = CanvasRenderer::fontSizesFor(1080);
    ASSERT_EQ(small.size(), big.size());
    for (size_t i = 0; i < small.size(); ++i) EXPECT_NEAR(big[i] / small[i], 1.8f, 0.1f);
    EXPECT_GE(small.front(), 12) << "the smallest words still read at 800x600";
}

// The bar over a roof is for the others: the player's own would float in front of the camera.
TEST(HudRoofBarTest, OnlyOpponentsCarryABarOverTheirRoof) {
    Prefs::resetForTests();
    Constant::reset();
    const VehicleData& d = VehicleData::builtIn().garage.front();
    Runtime rt;
    rt.addSystem<PhysicsWorld>();
    GameObject *mine = nullptr, *theirs = nullptr;
    rt.build([&] {
        mine = &instantiate(VehicleFactory::prefab(d, VehicleFactory::Driver::Player));
        mine->setTag("Player");
        theirs = &instantiate(VehicleFactory::prefab(d, VehicleFactory::Driver::AI));
        theirs->setTag("Enemy");
    });
    rt.runFrames(2);
    auto bar = [](GameObject* car) {
        for (Transform* c : car->transform().children())
            if (c->gameObject().name() == "HealthBar") return &c->gameObject();
        return static_cast<GameObject*>(nullptr);
    };
    ASSERT_NE(bar(mine), nullptr);
    ASSERT_NE(bar(theirs), nullptr);
    auto drawn = [](GameObject* b) {
        const auto* r = b->getComponent<MeshRenderer>();
        return b->activeInHierarchy() && r && r->enabled();
    };
    EXPECT_FALSE(drawn(bar(mine)));
    EXPECT_TRUE(drawn(bar(theirs)));
}

} // namespace

namespace {

// The words a button shows: its own text, each text child's, or (with none) its name.
std::vector<std::string> wordsOn(const GameObject& b) {
    std::vector<std::string> out;
    if (const Text* own = b.getComponent<Text>(); own && own->enabled() && !own->text.empty()) out.push_back(own->text);
    for (Transform* c : b.transform().children())
        if (const Text* t = c->gameObject().getComponent<Text>(); t && c->gameObject().activeSelf() && !t->text.empty())
            out.push_back(t->text);
    return out;
}

// An object name where words belong: "GasPedal", "Fire_Button", "SteerLeft".
bool internalName(const std::string& text) {
    std::string word;
    for (char ch : text + " ") {
        if (ch != ' ') {
            word += ch;
            continue;
        }
        for (size_t i = 1; i < word.size(); ++i)
            if (std::islower(static_cast<unsigned char>(word[i - 1])) && std::isupper(static_cast<unsigned char>(word[i])))
                return true;
        if (word.find('_') != std::string::npos) return true;
        word.clear();
    }
    return false;
}

class MenuWordsTest : public support::GameSceneTest {};

// Each menu and match button says its words once, in words a player reads ("Play" drawn twice reads as "PlayPlay").
TEST_F(MenuWordsTest, EveryButtonShowsItsWordsOnce) {
    Runtime rt;
    SceneCatalog::registerAll(rt);
    for (const char* scene : {"MainMenu", "GamePlayNew"}) {
        SCOPED_TRACE(scene);
        rt.loadSceneNow(scene);
        rt.runFrames(1);
        for (const Text* t : rt.findObjectsOfType<Text>(true))
            EXPECT_FALSE(internalName(t->text)) << t->gameObject().name() << " reads \"" << t->text << "\"";
        int buttons = 0;
        for (Button* b : rt.findObjectsOfType<Button>(true)) {
            ++buttons;
            const auto words = wordsOn(b->gameObject());
            std::vector<std::string> seen;
            for (const std::string& w : words) {
                EXPECT_EQ(std::count(seen.begin(), seen.end(), w), 0) << b->gameObject().name() << " shows \"" << w << "\" twice";
                seen.push_back(w);
            }
        }
        EXPECT_GT(buttons, 10);
    }
}

} // namespace
