/*
 * Checks the banner that opens a match, first with its steps called one at a time and then with
 * its own animation calling them. Each step sets the text and plays a clip on the banner's own
 * object, and the last one hides the banner and lets the player's launcher shoot. One struct
 * builds a bare banner by hand, with or without cars. The other takes the banner from
 * BannerBuilder and records, frame by frame, which text showed when.
 */
#include "game/cinematics/StartTextAndVoice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "content/BannerBuilder.h"
#include "engine/anim/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/weapons/WeaponLauncher.h"
#include "game/state/Tags.h"
#include "support/GameSceneTest.h"
#include "support/LogCapture.h"

using namespace engine;

namespace {

using StartTextAndVoiceTest = support::GameSceneTest;

// 100 samples at 1000 a second last 0.1 s. That is enough because the tests check playback right
// after the call, with no frame in between.
std::shared_ptr<AudioClip> clip(const std::string& name) { return AudioClip::create(name, std::vector<float>(100), 1, 1000); }

// A banner object by hand (text, audio source, the steps) and, optionally, cars with launchers.
struct Banner {
    Runtime rt;
    GameObject* banner = nullptr;
    StartTextAndVoice* steps = nullptr;
    WeaponLauncher* playerGun = nullptr;
    WeaponLauncher* enemyGun = nullptr;
    // Without cars both launcher pointers stay null, so a test that passes false must not use
    // them.
    explicit Banner(bool cars) {
        rt.build([&] {
            banner = &GameObject::create("StartText");
            banner->addComponent<Text>();
            banner->addComponent<AudioSource>();
            steps = &banner->addComponent<StartTextAndVoice>();
            steps->Sound1 = clip("One");
            steps->Sound2 = clip("Two");
            steps->Sound3 = clip("Three");
            // This leaves only the build lambda; the constructor still runs its first frame.
            if (!cars) return;
            // The enemy's car is made first, so the player's launcher is not armed merely for
            // being the first one created.
            for (const char* tag : {Tags::Enemy, Tags::Player}) {
                GameObject& car = GameObject::create(std::string(tag) + "Car");
                car.setTag(tag);
                // The launcher sits on a child of the tagged car, so the step has to connect it
                // with the tag of its parent.
                WeaponLauncher& l = GameObject::create("KitWeapon", &car.transform()).addComponent<WeaponLauncher>();
                (std::string(tag) == Tags::Player ? playerGun : enemyGun) = &l;
            }
        });
        rt.runFrames(1);
    }
};

TEST_F(StartTextAndVoiceTest, EachStepShowsItsTextAndPlaysItsVoice) {
    Banner b(false);
    struct Case {
        const char* operation;
        std::string text, clip;
    } cases[] = {
        {"PlaySound1", "DEATH MATCH!", "One"},
        {"PlaySound2", "FIGHT!", "Two"},
        {"PlaySound3", " LET'S FIGHT!", "Three"}, // the leading space is kept
    };
    auto* source = b.banner->getComponent<AudioSource>();
    for (const Case& c : cases) {
        // Silence before each step means that isPlaying() below speaks for this step and not for
        // the voice before it.
        source->stop();
        ASSERT_TRUE(b.steps->callOperation(c.operation)) << "animation events reach it by name";
        EXPECT_EQ(b.banner->getComponent<Text>()->text, c.text) << c.operation;
        ASSERT_NE(source->clip, nullptr);
        EXPECT_EQ(source->clip->name(), c.clip) << c.operation;
        EXPECT_TRUE(source->isPlaying()) << c.operation;
    }
}

TEST_F(StartTextAndVoiceTest, TheEndHidesTheBannerAndArmsOnlyThePlayersLauncher) {
    Banner b(true);
    // If the launcher could shoot from the start, the check after the step would prove nothing.
    ASSERT_FALSE(b.playerGun->canShoot);
    b.steps->callOperation("SetActiveText");
    EXPECT_FALSE(b.banner->activeSelf());
    EXPECT_TRUE(b.playerGun->canShoot);
    EXPECT_FALSE(b.enemyGun->canShoot) << "an opponent's launcher is not the player's weapon";
    EXPECT_EQ(b.steps->armedLaunchers(), 1);
}

TEST_F(StartTextAndVoiceTest, WithoutALauncherTheEndOnlyHidesTheBanner) {
    // The capture starts before the banner is built, so warnings from building count as well.
    support::LogCapture log;
    Banner b(false);
    b.steps->SetActiveText();
    EXPECT_FALSE(b.banner->activeSelf());
    EXPECT_EQ(b.steps->armedLaunchers(), 0);
    EXPECT_EQ(log.count(LogLevel::Warning), 0);
    EXPECT_EQ(log.count(LogLevel::Error), 0);
}

// The banner the match builds: its animation runs the three texts at their times, and the
// launcher goes live at its end, not before. Shown again, it starts over.
struct BuiltBanner {
    Runtime rt;
    GameObject* banner = nullptr;
    WeaponLauncher* gun = nullptr;
    BuiltBanner() {
        rt.build([&] {
            GameObject& canvas = GameObject::create("Canvas");
            canvas.addComponent<RectTransform>().sizeDelta = {1280, 720};
            banner = &BannerBuilder::build(canvas);
            GameObject& car = GameObject::create("Car");
            car.setTag(Tags::Player);
            gun = &GameObject::create("KitWeapon", &car.transform()).addComponent<WeaponLauncher>();
        });
        rt.runFrames(1);
    }
    std::string text() const { return banner->getComponent<Text>()->text; }
    // The texts seen, each with the time it first showed, until the banner hides.
    std::vector<std::pair<std::string, float>> play() {
        std::vector<std::pair<std::string, float>> seen;
        const float from = Time::time();
        banner->setActive(true);
        // The cap of 600 frames, 10 s at 60 frames a second, ends the loop even if the banner
        // never hides.
        for (int i = 0; i < 600 && banner->activeSelf(); ++i) {
            rt.runFrames(1);
            // The launcher is armed in the same frame that hides the banner, so that frame must
            // leave before the check that it cannot shoot.
            if (!banner->activeSelf()) break;
            EXPECT_FALSE(gun->canShoot) << "armed while the banner shows, at " << Time::time() - from;
            // Only a change of text adds an entry: a text that stays for 30 frames is recorded
            // once, with the time of its first frame.
            if (seen.empty() || seen.back().first != text()) seen.push_back({text(), Time::time() - from});
        }
        return seen;
    }
};

TEST_F(StartTextAndVoiceTest, TheBuiltBannerShowsItsTextsInOrderThenArmsTheLauncher) {
    BuiltBanner b;
    EXPECT_FALSE(b.banner->activeSelf()) << "built hidden; the HUD shows it";
    // No frame runs between here and the start of play(), so both measure from the same moment.
    const float shownAt = Time::time();
    auto seen = b.play();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].first, "DEATH MATCH!");
    EXPECT_EQ(seen[1].first, "FIGHT!");
    EXPECT_EQ(seen[2].first, " LET'S FIGHT!");
    // A text can only be noticed at the end of a frame, so the times below may be off by two
    // frames, about 0.033 s.
    const float frame = 1.0f / 60;
    EXPECT_NEAR(seen[0].second, BannerBuilder::kText1At, 2 * frame);
    EXPECT_NEAR(seen[1].second, BannerBuilder::kText2At, 2 * frame);
    EXPECT_NEAR(seen[2].second, BannerBuilder::kText3At, 2 * frame);
    EXPECT_FALSE(b.banner->activeSelf());
    EXPECT_TRUE(b.gun->canShoot);
    EXPECT_NEAR(Time::time() - shownAt, BannerBuilder::kEndAt, 2 * frame);

    // play() expects a launcher that cannot shoot until the end, and the first run has left it
    // armed.
    b.gun->canShoot = false;
    auto again = b.play();
    // If the last text of the first run were still showing when the banner returned, it would be
    // recorded as a fourth entry.
    ASSERT_EQ(again.size(), 3u) << "shown again, the banner starts over";
    EXPECT_EQ(again[0].first, "DEATH MATCH!");
    EXPECT_TRUE(b.gun->canShoot);
}

// The voices are the lines spoken at build time, long enough to be words and short enough
// to end before the next text.
TEST_F(StartTextAndVoiceTest, TheBuiltBannersVoicesAreTheSpokenLines) {
    support::LogCapture log;
    BuiltBanner b;
    auto* steps = b.banner->getComponent<StartTextAndVoice>();
    const struct {
        std::shared_ptr<AudioClip> clip;
        const char* name;
        // Seconds until the next step, or until the banner's end for the last voice.
        float room;
    } voices[] = {
        {steps->Sound1, "DeathMatch", BannerBuilder::kText2At - BannerBuilder::kText1At},
        {steps->Sound2, "Fight", BannerBuilder::kText3At - BannerBuilder::kText2At},
        {steps->Sound3, "LetsFight", BannerBuilder::kEndAt - BannerBuilder::kText3At},
    };
    for (const auto& v : voices) {
        ASSERT_NE(v.clip, nullptr) << v.name;
        EXPECT_EQ(v.clip->name(), v.name);
        EXPECT_EQ(v.clip->sampleRate(), 22050) << v.name << " is espeak-ng's, not the stand-in tone";
        EXPECT_GT(v.clip->length(), 0.3) << v.name;
        EXPECT_LE(v.clip->length(), v.room) << v.name << " would be cut by the next step";
    }
    EXPECT_EQ(log.count(LogLevel::Warning, "Voice line"), 0);
}

} // namespace
