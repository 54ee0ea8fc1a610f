// Flag mode: flags shown one at a time and taken once per vehicle, the opponents' AI told
// where the flag is, bundles dropped by wrecked opponents (locked, the player's only, taken
// once), opponents coming back as themselves, the ranking and the pay-out, the arenas' flag
// data, and a whole Flag match through `derby sim`.
#include <gtest/gtest.h>


#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "content/ArenaData.h"
#include "content/ContentLibrary.h"
#include "content/FlagBuilder.h"
#include "content/GameplaySceneBuilder.h"
#include "content/JsonReader.h"
#include "engine/core/Engine.h"
#include "engine/nav/NavSystem.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/TextMesh.h"
#include "engine/store/Prefs.h"
#include "engine/ui/Text.h"
#include "engine/vehicle/VehicleController.h"
#include "game/match/FlagCollider.h"
#include "game/match/FlagDroper.h"
#include "game/match/FlagModeScript.h"
#include "game/match/FlagsActiveDeactive.h"
#include "game/match/GamePlayHud.h"
#include "game/match/LevelLoader.h"
#include "game/vehicles/AICarController.h"
#include "game/vehicles/HealthScript.h"
#include "support/CommandRun.h"
#include "support/GameSceneTest.h"
#include "support/ContentCopy.h"
#include "support/TempDir.h"

using namespace engine;
namespace fs = std::filesystem;

using support::ContentCopy;

namespace {

// A whole Flag match scene: the loader's arena, the player, the opponents and the HUD.
class FlagMatchTest : public support::GameSceneTest {
protected:
    void play(int players, int arena = 0) {
        rt = std::make_unique<Runtime>();
        rt->addSystem<PhysicsWorld>();
        rt->addSystem<NavSystem>();
        Prefs::setInt("ModeSelection", 2);
        Prefs::setInt("EnvironmentSelection", arena);
        Prefs::setInt("PlayerCount", players);
        Prefs::setInt("MatchTime", 180);
        rt->build([] { GameplaySceneBuilder::build(); });
        rt->runFrames(2);
        loader = rt->findObjectOfType<LevelLoader>();
        spawner = rt->findObjectOfType<FlagsActiveDeactive>();
        hud = rt->findObjectOfType<GamePlayHud>();
        player = rt->findWithTag("Player");
        ASSERT_TRUE(loader && spawner && hud && player);
    }
    FlagModeScript& flagsOf(GameObject& car) { return *car.getComponent<FlagModeScript>(); }
    FlagModeScript& playerFlags() { return flagsOf(*player); }
    GameObject& opponent(int i) { return *loader->flagNPCCharacters[static_cast<size_t>(i)].NPC; }
    Collider& collider(GameObject& car) { return *car.getComponent<BoxCollider>(); }
    std::vector<FlagDroper*> bundles() { return rt->findObjectsOfType<FlagDroper>(); }
    void wreck(GameObject& car) { car.getComponent<HealthScript>()->Damage(10000); }
    // Each opponent's AI holds still, so only the test takes flags.
    void parkOpponents() {
        for (auto& r : loader->flagNPCCharacters)
            if (auto* vc = r.NPC->getComponent<VehicleController>()) vc->canControl = false;
    }

    std::unique_ptr<Runtime> rt;
    LevelLoader* loader = nullptr;
    FlagsActiveDeactive* spawner = nullptr;
    GamePlayHud* hud = nullptr;
    GameObject* player = nullptr;
};

TEST_F(FlagMatchTest, NoFlagForSixSecondsThenOneAtATimeTheNextASecondAfterATake) {
    play(1);
    ASSERT_GE(spawner->Flags.size(), 2u);
    rt->advance(5.8);
    EXPECT_EQ(spawner->shownFlag(), nullptr) << "5 s, then the next-flag second";
    rt->advance(0.4);
    GameObject* flag = spawner->shownFlag();
    ASSERT_NE(flag, nullptr);
    int shown = 0;
    for (auto& f : spawner->Flags) shown += f->activeSelf() ? 1 : 0;
    EXPECT_EQ(shown, 1);

    flag->getComponent<FlagCollider>()->onTriggerEnter(collider(*player));
    EXPECT_EQ(playerFlags().flagCount, 1);
    EXPECT_EQ(rt->find("Canvas/FlagObject/FlagText", true)->getComponent<Text>()->text, "1");
    EXPECT_EQ(spawner->shownFlag(), nullptr);
    rt->advance(0.9);
    EXPECT_EQ(spawner->shownFlag(), nullptr) << "a second between flags";
    rt->advance(0.2);
    EXPECT_NE(spawner->shownFlag(), nullptr);
}

TEST_F(FlagMatchTest, OutsideFlagMatchesThereAreNoFlags) {
    for (int mode : {0, 1, 3}) {
        SCOPED_TRACE(mode);
        Runtime r;
        Prefs::setInt("ModeSelection", mode);
        GameObject* root = nullptr;
        r.build([&] {
            root = &GameObject::create("Arena");
            FlagData data;
            data.points = {{0, 0}, {5, 5}};
            FlagBuilder::spawner(data, root->transform());
        });
        r.runFrames(1);
        EXPECT_FALSE(r.find("Arena/Flags", true)->activeSelf()) << "the spawner switches itself off";
        EXPECT_EQ(r.findWithTag("Flag"), nullptr);
    }
}

// Every opponent that still drives is told where each new flag is: a wrecked one leaves the
// list even when it is not the last entry, and its replacement joins when it comes back.
TEST_F(FlagMatchTest, EveryDrivingOpponentIsToldWhereTheFlagIsAcrossAWreckAndItsReturn) {
    play(4);
    parkOpponents();
    auto toldAll = [&](GameObject* flag) {
        for (auto& r : loader->flagNPCCharacters) {
            auto* ai = r.NPC->getComponent<AICarController>();
            if (ai->isActiveAndEnabled()) {
                EXPECT_EQ(ai->Flag.get(), flag) << r.name;
            }
        }
    };
    auto take = [&] {
        GameObject* flag = spawner->shownFlag();
        ASSERT_NE(flag, nullptr);
        flag->getComponent<FlagCollider>()->onTriggerEnter(collider(*player));
        rt->advance(1.1);
        toldAll(spawner->shownFlag());
    };
    rt->advance(6.2);
    toldAll(spawner->shownFlag());
    GameObject* first = &opponent(0);
    wreck(*first); // the first entry, not the last
    take();
    EXPECT_TRUE(spawner->AllAiAvil);
    for (auto& c : spawner->aiCarController) EXPECT_NE(&c->gameObject(), first) << "the wreck left the list";
    rt->advance(10.0);
    ASSERT_NE(&opponent(0), first) << "back after 10 s";
    parkOpponents();
    take();
    bool listed = false;
    for (auto& c : spawner->aiCarController) listed |= &c->gameObject() == &opponent(0);
    EXPECT_TRUE(listed) << "the replacement joins the list";
}

// A car wrecked before its third second still drops its own flags, zeroes its own record and
// comes back as itself, 10 s later, with none.
TEST_F(FlagMatchTest, AnEarlyWreckDropsItsOwnFlagsAndComesBackAsItselfWithNone) {
    play(3);
    parkOpponents();
    ASSERT_EQ(loader->flagNPCCharacters.size(), 2u);
    GameObject& keeper = opponent(0);
    GameObject& early = opponent(1);
    flagsOf(keeper).FlagAdd(5);
    flagsOf(early).FlagAdd(2);
    EXPECT_EQ(loader->flagNPCCharacters[0].flagCount, 5);
    EXPECT_EQ(loader->flagNPCCharacters[1].flagCount, 2);
    const Vector3 at = early.transform().position();
    wreck(early);
    EXPECT_EQ(loader->flagNPCCharacters[1].flagCount, 0);
    EXPECT_EQ(loader->flagNPCCharacters[0].flagCount, 5) << "the other record is untouched";
    auto dropped = bundles();
    ASSERT_EQ(dropped.size(), 1u);
    EXPECT_EQ(dropped[0]->totalFlagCount, 2);
    const Vector3 b = dropped[0]->transform().position();
    EXPECT_NEAR(b.x, at.x, 1e-3f);
    EXPECT_NEAR(b.z, at.z, 1e-3f);
    EXPECT_NEAR(b.y, FlagBuilder::bundle().position.y, 1e-3f) << "the template's height";
    EXPECT_EQ(dropped[0]->textFlag->text(), "2");

    rt->advance(9.9);
    EXPECT_EQ(&opponent(1), &early);
    rt->advance(0.2);
    GameObject& back = opponent(1);
    ASSERT_NE(&back, &early);
    EXPECT_EQ(&opponent(0), &keeper) << "the right opponent comes back";
    EXPECT_EQ(flagsOf(back).index, 1);
    EXPECT_EQ(flagsOf(back).flagCount, 0);
    EXPECT_EQ(loader->flagNPCCharacters[1].flagCount, 0);
    flagsOf(back).FlagAdd(1);
    EXPECT_EQ(loader->flagNPCCharacters[1].flagCount, 1);
    EXPECT_EQ(loader->flagNPCCharacters[0].flagCount, 5);
}

// The bundle: locked for 5 s, then the player's alone, for whatever it holds (none too), and
// taken once even when the player's car enters with two colliders in one step.
TEST_F(FlagMatchTest, BundlesAreLockedFiveSecondsThenThePlayersOnlyAndTakenOnce) {
    struct Case { int flags; int gain; };
    for (Case c : {Case{0, 0}, Case{3, 3}}) {
        SCOPED_TRACE(c.flags);
        play(3);
        parkOpponents();
        playerFlags().FlagAdd(1);
        GameObject& car = opponent(0);
        flagsOf(car).FlagAdd(c.flags);
        wreck(car);
        rt->runFrames(1);
        ASSERT_EQ(bundles().size(), 1u);
        FlagDroper* bundle = bundles()[0];
        EXPECT_EQ(bundle->textFlag->text(), std::to_string(c.flags));
        rt->advance(4.9);
        bundle->onTriggerEnter(collider(*player));
        EXPECT_EQ(playerFlags().flagCount, 1) << "still locked";
        EXPECT_FALSE(bundle->start);
        rt->advance(0.2);
        EXPECT_TRUE(bundle->start);
        bundle->onTriggerEnter(collider(opponent(1)));
        EXPECT_EQ(flagsOf(opponent(1)).flagCount, 0) << "opponents drive through bundles";
        // Both of the car's colliders carry its tag here, and both report in one step.
        GameObject& cabin = player->transform().find("Cabin")->gameObject();
        cabin.setTag("Player");
        bundle->onTriggerEnter(collider(*player));
        bundle->onTriggerEnter(*cabin.getComponent<BoxCollider>());
        EXPECT_EQ(playerFlags().flagCount, 1 + c.gain);
        rt->runFrames(1);
        EXPECT_TRUE(bundles().empty()) << "taken and removed";
    }
}

// At the time-over the table ranks by flags with the player first among equals, and the
// player is paid 10 coins a flag whatever the rank.
TEST_F(FlagMatchTest, TheTimeOverRanksByFlagsAndPaysTenCoinsAFlag) {
    play(3);
    parkOpponents();
    Prefs::setInt("Coins", 7);
    playerFlags().FlagAdd(3);
    flagsOf(opponent(0)).FlagAdd(3);
    flagsOf(opponent(1)).FlagAdd(5);
    hud->MatchTimeOver();
    ASSERT_EQ(hud->state.flagResultStore.size(), 3u);
    std::vector<std::string> order;
    for (auto& r : hud->state.flagResultStore) order.push_back(r.playerName + ":" + std::to_string(r.flagCount));
    EXPECT_EQ(order, (std::vector<std::string>{loader->flagNPCCharacters[1].name + ":5", "You:3",
                                               loader->flagNPCCharacters[0].name + ":3"}));
    EXPECT_EQ(hud->state.FlagModeScore, 30);
    EXPECT_EQ(Prefs::getInt("Coins"), 37);
    EXPECT_EQ(rt->find("Canvas/CompleteFlagPanel/Results/Row2/NameText", true)->getComponent<Text>()->text, "You");
    // A flag or bundle reached after the time is up counts for nobody: the table and the
    // coins are already out.
    playerFlags().FlagAdd(1);
    flagsOf(opponent(0)).FlagAdd(4);
    EXPECT_EQ(playerFlags().flagCount, 3);
    EXPECT_EQ(loader->flagNPCCharacters[0].flagCount, 3);
    EXPECT_EQ(Prefs::getInt("Coins"), 37);
}

// Flags through physics: a vehicle is judged by its body, once per flag.
class FlagTakeTest : public support::GameSceneTest {
protected:
    void SetUp() override {
        support::GameSceneTest::SetUp();
        rt = std::make_unique<Runtime>();
        rt->addSystem<PhysicsWorld>().setGravity({});
        rt->setFrameDelta(0.02f);
    }
    GameObject& flag(const Vector3& at) {
        GameObject& f = GameObject::create("Flag");
        f.setTag("Flag");
        f.transform().setPosition(at);
        auto& box = f.addComponent<BoxCollider>();
        box.setSize({3, 4, 3});
        box.setTrigger(true);
        f.addComponent<FlagCollider>();
        return f;
    }
    // A car with a body, its own collider and a second one on a child carrying `childTag`.
    FlagModeScript& car(const std::string& tag, const Vector3& from, const Vector3& velocity, bool wreck = false,
                        const std::string& childTag = "Untagged") {
        GameObject& c = GameObject::create(tag + "Car");
        c.setTag(tag);
        c.transform().setPosition(from);
        auto& rb = c.addComponent<Rigidbody>();
        rb.setUseGravity(false);
        c.addComponent<BoxCollider>().setSize({2, 1, 4});
        GameObject& cabin = GameObject::create("Cabin", &c.transform());
        cabin.setTag(childTag);
        cabin.transform().setLocalPosition({0, 0.8f, 0});
        cabin.addComponent<BoxCollider>().setSize({1.6f, 0.6f, 2});
        c.addComponent<HealthScript>().wreck = wreck;
        rb.setVelocity(velocity);
        return c.addComponent<FlagModeScript>();
    }
    std::unique_ptr<Runtime> rt;
};

TEST_F(FlagTakeTest, AFlagIsTakenOnceByTheFirstLiveVehicle) {
    struct Case { const char* what; const char* tag; bool wreck; const char* childTag; int gain; };
    const Case cases[] = {
        {"player", "Player", false, "Untagged", 1},
        {"player whose two colliders carry its tag", "Player", false, "Player", 1},
        {"opponent", "Enemy", false, "Enemy", 1},
        {"team-mate", "AIPlayerCharacter", false, "AIPlayerCharacter", 0},
        {"opponent's wreck", "Enemy", true, "Enemy", 0},
        {"opponent's push field alone", "Enemy", false, "Enemy", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        GameObject* f = nullptr;
        FlagModeScript* flags = nullptr;
        const bool fieldOnly = std::string(c.what).find("push field") != std::string::npos;
        rt->build([&] {
            f = &flag({0, 0, 10});
            // The push field reaches into the flag; the body stays 6 m short of it.
            flags = &car(c.tag, {0, 0, 0}, {0, 0, fieldOnly ? 0.0f : 10.0f}, c.wreck, c.childTag);
            if (fieldOnly) {
                GameObject& field = GameObject::create("PushField", &flags->transform());
                field.transform().setLocalPosition({0, 0, 9});
                auto& box = field.addComponent<BoxCollider>();
                box.setSize({4, 1, 3});
                box.setTrigger(true);
            }
        });
        rt->advance(3);
        EXPECT_EQ(flags->flagCount, c.gain);
        EXPECT_EQ(f->activeSelf(), c.gain == 0);
    }
}

// The engine hides nothing from a hook of a flag still shown: each collider's report counts
// only while the flag is there.
TEST_F(FlagTakeTest, EveryColliderOfOneCarReportingInOneStepScoresOnce) {
    GameObject* f = nullptr;
    FlagModeScript* flags = nullptr;
    rt->build([&] {
        f = &flag({0, 0, 30});
        flags = &car("Player", {0, 0, 0}, {}, false, "Player");
    });
    auto* taker = f->getComponent<FlagCollider>();
    for (Collider* c : flags->gameObject().getComponentsInChildren<Collider>()) taker->onTriggerEnter(*c);
    EXPECT_EQ(flags->flagCount, 1);
}

TEST_F(FlagTakeTest, TwoCarsEnteringInOneStepShareOneFlag) {
    GameObject* f = nullptr;
    FlagModeScript *a = nullptr, *b = nullptr;
    rt->build([&] {
        f = &flag({0, 0, 0});
        a = &car("Player", {-6, 0, 0}, {10, 0, 0});
        b = &car("Enemy", {6, 0, 0}, {-10, 0, 0});
    });
    rt->advance(2);
    EXPECT_EQ(a->flagCount + b->flagCount, 1);
    EXPECT_FALSE(f->activeSelf());
}

TEST(FlagCountTextTest, DigitsAreSevenSegmentBarsAndTheLabelTurnsToTheCamera) {
    EXPECT_EQ(TextMesh::segments('8'), 0x7Fu);
    EXPECT_EQ(TextMesh::segments('1'), 0x06u);
    EXPECT_EQ(TextMesh::segments('x'), 0u);
    Runtime rt;
    TextMesh* text = nullptr;
    GameObject* cam = nullptr;
    rt.build([&] {
        cam = &GameObject::create("Camera");
        cam->addComponent<Camera>();
        cam->transform().setRotation(Quaternion::euler(20, 90, 0));
        text = &GameObject::create("Label").addComponent<TextMesh>();
    });
    text->setText("10");
    const auto& mesh = *text->gameObject().getComponent<MeshFilter>()->mesh;
    EXPECT_EQ(mesh.vertices.size(), (2u + 6u) * 24u) << "two bars for 1, six for 0, a box each";
    text->setText("");
    EXPECT_TRUE(text->gameObject().getComponent<MeshFilter>()->mesh->vertices.empty());
    rt.runFrames(1);
    const Vector3 f = text->transform().forward();
    EXPECT_NEAR(f.x, 1, 1e-4f);
    EXPECT_NEAR(f.y, 0, 1e-4f) << "upright, turned about the vertical only";
}

// The arenas' flags: every arena has some, and a bad "flags" entry is refused by file and
// field when the content is read.
TEST(FlagDataTest, EveryArenaHasFlagsAndBadFlagEntriesAreRefused) {
    for (int i = 0; i < ArenaData::Count; ++i) {
        const ArenaData& a = ArenaData::loadIndex(i);
        EXPECT_GE(a.flags.points.size(), 4u) << "arena " << i;
        for (auto& p : a.flags.points) EXPECT_TRUE(a.inside(p[0], p[1])) << "arena " << i;
    }
    using J = nlohmann::json;
    struct Case { const char* what; const char* file; std::function<void(J&)> change; std::string needle; };
    const std::vector<Case> cases = {
        {"outside the fence", "arenas/arena0.json", [](J& j) { j["flags"]["points"][1] = {54, 0}; },
         "field \"flags.points[1]\": expected a point inside the fence"},
        {"inside a prop", "arenas/arena2.json", [](J& j) { j["flags"]["points"][0] = {0, 0}; },
         "field \"flags.points[0]\": expected a point at least 1.5 m clear of every prop"},
        {"no points", "arenas/arena1.json", [](J& j) { j["flags"]["points"] = J::array(); },
         "field \"flags.points\": expected a list of 1 to 64 entries, got 0"},
        {"too many", "arenas/arena1.json", [](J& j) { j["flags"]["points"] = J(std::vector<J>(65, J{1, 1})); },
         "field \"flags.points\": expected a list of 1 to 64 entries, got 65"},
        {"not a point", "arenas/arena0.json", [](J& j) { j["flags"]["points"][2] = "north"; },
         "field \"flags.points[2]\""},
        {"cloth colour out of range", "arenas/arena2.json", [](J& j) { j["flags"]["clothColor"] = {2, 0, 0}; },
         "field \"flags.clothColor\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ContentCopy copy;
        copy.edit(c.file, c.change);
        copy.expectRefused(c.file, c.needle);
    }
}

// A whole Flag match through the front door: the autopilot collects flags, the timer ends the
// match, and the coins paid are ten a flag.
nlohmann::json run(const std::string& command) {
    const support::CommandRun r = support::runCommand(command);
    EXPECT_TRUE(r.ok()) << r.out;
    return r.lastJson();
}

TEST(FlagSimTest, TheAutopilotCollectsFlagsAndTheTimerPaysTenCoinsAFlag) {
    support::TempDir tmp;
    const std::string data = tmp.file("data");
    // A match of its own (no opponent to wreck the player), two minutes long.
    tmp.write("keys.derby", "set-key PlayerCount 1\nset-key MatchTime 120\n");
    run(std::string(DERBY_BINARY) + " script " + tmp.file("keys.derby") + " --data-dir " + data);
    for (int arena : {0, 2}) {
        SCOPED_TRACE(arena);
        nlohmann::json r = run(std::string(DERBY_BINARY) + " sim --quiet --data-dir " + data +
                               " --mode 2 --autopilot --seed 2 --arena " + std::to_string(arena));
        ASSERT_EQ(r["outcome"], "won") << r.dump();
        EXPECT_NEAR(r["gameSeconds"].get<double>(), 120.0, 1.0) << "ended by the timer";
        ASSERT_TRUE(r.contains("flags")) << r.dump();
        EXPECT_GE(r["flags"].get<int>(), 3) << "the autopilot goes for the flags";
        EXPECT_EQ(r["coins"].get<int>(), 10 * r["flags"].get<int>());
    }
}

} // namespace
