// The air-drop intro of a Shooting level, played in a real gameplay scene: the skip offered
// from 5 s to 25 s, a skip landing the match in the intro's end state, the descent's gravity
// and each vehicle's own weight given back, and levels without an intro left alone.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "content/GameplaySceneBuilder.h"
#include "content/LevelData.h"
#include "content/LevelIntroBuilder.h"
#include "content/VehicleData.h"
#include "content/ContentLibrary.h"
#include "engine/core/Engine.h"
#include "engine/nav/NavSystem.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/store/Prefs.h"
#include "engine/ui/Button.h"
#include "game/cinematics/mode2levels.h"
#include "game/cinematics/waitforlanding.h"
#include "game/match/GamePlayHud.h"
#include "game/state/PrefStrings.h"
#include "game/state/Tags.h"
#include "support/CommandRun.h"
#include "support/GameSceneTest.h"
#include "support/TempDir.h"

using namespace engine;

namespace {

constexpr int kIntroLevel = 2;   // a Shooting level whose data asks for the intro
constexpr int kPlainLevel = 1;   // one that does not
constexpr float kEnd = 35.9f;    // the start text

// Shared set-up for the intro tests. A test calls play() first, moves the clock forward with
// runTo(), then reads the scene through the small helpers below. The raw pointers belong to the
// scene of the latest play(), which looks them up again, so nothing taken from them may be kept
// across two calls.
class LevelIntroTest : public support::GameSceneTest {
protected:
    // Writes the saved keys first, because the build makes the scene from them, then steps one
    // frame before looking up the objects. A skipKey of 1 is the value for which the tests expect
    // the skip button; with 2 it must stay hidden.
    void play(int level, int bus = 0, int skipKey = 1) {
        rt = std::make_unique<Runtime>();
        rt->addSystem<PhysicsWorld>();
        rt->addSystem<NavSystem>();
        Prefs::setInt(PrefStrings::ModeSelection, 1);
        Prefs::setInt(PrefStrings::SelectedLevel, level);
        Prefs::setInt(PrefStrings::SelectedBus, bus);
        Prefs::setInt("SkipButton", skipKey);
        rt->build([] { GameplaySceneBuilder::build(); });
        // Taken after the build and before the first frame, so the times in the tests count from
        // the start of the scene, whatever the clock reads at that point.
        startedAt = Time::time();
        rt->runFrames(1);
        player = rt->findWithTag(Tags::Player);
        // Stays null for a level without an intro, so a test must check it before reaching through
        // it.
        intro = rt->findObjectOfType<mode2levels>();
        hud = rt->findObjectOfType<GamePlayHud>();
    }
    // Runs whole frames and stops on the first one at or past t seconds of scene time. It can
    // therefore end slightly late, which is why the checks keep a small distance from the exact
    // moments. A t that has already passed runs no frame, so times within a test must rise.
    void runTo(double t) {
        while (Time::time() - startedAt < t) rt->runFrames(1);
    }
    float gravityY() const { return PhysicsWorld::get().gravity().y; }
    bool skipOffered() const {
        // Gives false both when there is no intro and when its button is gone, so the question can
        // be asked on a plain level or after a skip. Looking at the whole hierarchy means a button
        // under a hidden parent does not count as offered.
        const GameObject* b = intro ? intro->skipbutton.get() : nullptr;
        return b && b->activeInHierarchy();
    }
    bool active(const Ref<GameObject>& o) const { return o && o->activeInHierarchy(); }
    float mass() const { return player->getComponent<Rigidbody>()->mass(); }
    // The weight the data gives this bus, used as the reference for what the car must have before
    // and after the descent. The index is not checked, so bus must be a valid garage entry.
    float ownMass(int bus) const { return ContentLibrary::shared()->vehicles.garage[static_cast<size_t>(bus)].mass; }
    // Presses through the Button component, as a tap would, instead of calling the intro directly.
    // A failed ASSERT here returns from this helper alone; the calling test carries on.
    void pressSkip() {
        ASSERT_TRUE(skipOffered());
        ASSERT_TRUE(intro->skipbutton->getComponent<Button>()->press());
    }
    // What a finished or skipped intro leaves: the match ready to play.
    void expectEndState(const char* when) {
        SCOPED_TRACE(when);
        EXPECT_TRUE(active(intro->MainCamera)) << "the match camera is back";
        EXPECT_TRUE(active(intro->canvas)) << "the HUD is back";
        EXPECT_TRUE(active(hud->StartText)) << "the start text shows";
        EXPECT_FLOAT_EQ(gravityY(), mode2levels::kNormalGravity);
        // The two lists must end up opposite: the intro's showpieces are hidden and the match's
        // real opponents are shown.
        for (auto& o : intro->Enemycars) EXPECT_FALSE(active(o)) << o->name();
        for (auto& o : rt->findObjectOfType<waitforlanding>()->EnemyArray) EXPECT_TRUE(active(o)) << o->name();
        EXPECT_FALSE(skipOffered());
        EXPECT_FALSE(active(intro->playerChute));
        EXPECT_TRUE(intro->finished());
    }

    // Owns the scene that the three pointers below look into; a new play() replaces it and
    // refreshes them.
    std::unique_ptr<Runtime> rt;
    double startedAt = 0;
    GameObject* player = nullptr;
    mode2levels* intro = nullptr;
    GamePlayHud* hud = nullptr;
};

TEST_F(LevelIntroTest, SkipIsOfferedFromFiveToTwentyFiveSecondsOnlyWhenTheKeyIsOne) {
    struct Check {
        double at;
        bool offered;
    };
    for (int key : {1, 2}) {
        SCOPED_TRACE("SkipButton " + std::to_string(key));
        play(kIntroLevel, 0, key);
        ASSERT_NE(intro, nullptr);
        // Samples 0.1 s either side of both limits. With key 1 the expected answers run false,
        // true, true, false; with key 2 the middle two are false as well, so the button must not
        // show at any of the four moments.
        for (const Check& c : {Check{4.9, false}, Check{5.1, key == 1}, Check{24.9, key == 1}, Check{25.1, false}}) {
            runTo(c.at);
            EXPECT_EQ(skipOffered(), c.offered) << "at " << c.at << " s";
        }
    }
}

TEST_F(LevelIntroTest, SkipJumpsToTheEndStateBeforeAndDuringTheDescent) {
    struct Case {
        const char* what;
        double skipAt;
        // The skip times all fall inside the 5 to 25 s offer, or pressSkip() would fail. Buses 3
        // and 14 repeat the skip with other weights to give back.
        int bus;
    } cases[] = {{"at the first offer", 5.1, 0}, {"during the descent", 23.5, 3}, {"heavy bus in descent", 24.5, 14}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        play(kIntroLevel, c.bus);
        runTo(c.skipAt);
        // Confirms that the case tests the phase its label names: 5.1 s comes before the descent,
        // while 23.5 s and 24.5 s come after 22.8 s, when it is under way.
        EXPECT_EQ(intro->descentStarted(), c.skipAt > 22.8);
        pressSkip();
        // One frame lets the skip take effect before the state is read.
        rt->runFrames(1);
        expectEndState(c.what);
        EXPECT_FALSE(intro->gameObject().activeSelf()) << "the intro is over";
        EXPECT_FLOAT_EQ(mass(), ownMass(c.bus));
        // Compares the ground position and leaves height out, so a car still settling on its
        // wheels does not fail the check.
        const Vector3 at = player->transform().position(), want = intro->positionAfterCutScene->transform().position();
        EXPECT_NEAR(at.x, want.x, 0.2f);
        EXPECT_NEAR(at.z, want.z, 0.2f);
        // Nothing of the intro comes back later: the scheduled calls went with the skip.
        runTo(kEnd + 1);
        EXPECT_FALSE(skipOffered());
        EXPECT_FLOAT_EQ(gravityY(), mode2levels::kNormalGravity);
    }
}

// The descent weighs every car the same and lowers gravity; the landing must give each car
// its own weight back, not one weight for all.
TEST_F(LevelIntroTest, EachCarLandsWithItsOwnMassAndNormalGravityAtTheStartText) {
    // Bus 0 takes the ordinary descent values and bus 14 the heavy ones, so both sets are
    // exercised and both must be undone at the landing.
    struct Case {
        int bus;
        float descentGravity, descentMass;
    } cases[] = {{0, mode2levels::kDescentGravity, mode2levels::kDescentMass},
                 {14, mode2levels::kHeavyGravity, mode2levels::kHeavyMass}};
    for (const Case& c : cases) {
        SCOPED_TRACE("bus " + std::to_string(c.bus));
        play(kIntroLevel, c.bus);
        ASSERT_NE(intro, nullptr);
        // Read before the descent changes it, and compared with the garage data on the next line,
        // so the value expected after the landing is known to be the car's own.
        const float own = mass();
        EXPECT_FLOAT_EQ(own, ownMass(c.bus));
        runTo(2);
        EXPECT_FALSE(active(intro->canvas)) << "the HUD hides while the intro plays";
        EXPECT_FALSE(active(hud->StartText));
        // Inside the descent, after its start near 22.8 s and before the end, when the changed
        // gravity and mass must both be in force.
        runTo(24);
        EXPECT_FLOAT_EQ(gravityY(), c.descentGravity);
        EXPECT_FLOAT_EQ(mass(), c.descentMass);
        EXPECT_TRUE(active(intro->playerChute));
        runTo(27.5);
        // With the store as the game writes it the showpieces of the first choice stand round.
        for (int i = 0; i < mode2levels::kShowpieces; ++i)
            EXPECT_EQ(active(intro->Enemycars[static_cast<size_t>(i)]), i == 0 || i == 3) << "showpiece " << i;
        // Brackets the end closely: at 35.85 s the start text must still be hidden, and by 35.95 s
        // the whole end state must be in place.
        runTo(kEnd - 0.05);
        EXPECT_FALSE(active(hud->StartText)) << "no start text before the intro's end";
        runTo(kEnd + 0.05);
        expectEndState("at the start text");
        EXPECT_FLOAT_EQ(mass(), own);
        EXPECT_NE(mass(), 1500.0f);
        const auto* body = player->getComponent<Rigidbody>();
        // Both locks have to be off; a single one left on makes the condition true and fails the
        // check.
        EXPECT_FALSE(body->freezeRotationX() || body->freezeRotationZ()) << "free to roll again";
    }
}

TEST_F(LevelIntroTest, LeavingDuringTheDescentGivesTheNextSceneNormalGravity) {
    play(kIntroLevel);
    runTo(24);
    // Must hold before the intro is removed; if gravity were already normal here, the last check
    // would pass without proving anything.
    ASSERT_FLOAT_EQ(gravityY(), mode2levels::kDescentGravity);
    PhysicsWorld& world = PhysicsWorld::get();
    // Removes the intro with neither a skip nor a landing, so the normal gravity expected below
    // has to come from its removal. The intro pointer must not be used after this.
    rt->destroy(intro->gameObject());
    rt->runFrames(1);
    EXPECT_FLOAT_EQ(world.gravity().y, mode2levels::kNormalGravity);
}

TEST_F(LevelIntroTest, LevelWithoutAnIntroIsLeftAlone) {
    play(kPlainLevel);
    EXPECT_EQ(intro, nullptr);
    EXPECT_EQ(rt->findObjectOfType<waitforlanding>(true), nullptr);
    runTo(1);
    EXPECT_TRUE(rt->findWithTag(Tags::Menu)) << "the HUD stays";
    EXPECT_TRUE(rt->findWithTag(Tags::MainCamera));
    EXPECT_TRUE(active(hud->StartText));
    // Without an intro the opponents are on the field right away, so one second in their number
    // must already match the level's data.
    EXPECT_EQ(rt->findAllWithTag(Tags::Enemy).size(), LevelData::shooting()[kPlainLevel].opponents.size());
    EXPECT_FLOAT_EQ(gravityY(), mode2levels::kNormalGravity);
}

TEST(LevelIntroDataTest, TheIntroFieldIsOptionalAndMustBeTrueOrFalse) {
    int intros = 0;
    // Adds each flag as 0 or 1, which counts the levels that ask for an intro.
    for (const auto& l : LevelData::shooting()) intros += l.intro;
    EXPECT_GT(intros, 0);
    // These two lines tie the constants at the top to the level data. If the data changes so that
    // level 2 loses its intro or level 1 gains one, this fails and explains why the scene tests
    // above fail too.
    EXPECT_TRUE(LevelData::shooting()[kIntroLevel].intro);
    EXPECT_FALSE(LevelData::shooting()[kPlainLevel].intro);
    for (const auto& l : LevelData::derby()) EXPECT_FALSE(l.intro) << "Derby level " << l.index;

    const std::string file = ::testing::TempDir() + "intro_levels.json";
    std::FILE* f = std::fopen(file.c_str(), "w");
    // The intro value is the number 1 where true or false is required. The first wave of 1 fits
    // the single opponent, so the file does not break the loader's rule on wave size as well.
    std::fputs(R"({"levels": [{"index": 0, "intro": 1, "WaveTask": [1], "opponents": [{"vehicle": 0, "position": [0, 10]}]}]})", f);
    std::fclose(f);
    try {
        LevelData::loadKill(file, 15, {});
        FAIL() << "an intro field that is not true or false was accepted";
    } catch (const std::exception& e) {
        // Looks for the field's path in the message, not the full wording, so the text around it
        // may change.
        EXPECT_NE(std::string(e.what()).find("levels[0].intro"), std::string::npos) << e.what();
    }
}

// `derby sim` skips the intro as a returning player does, at its first offer, or watches it to
// its end; either way the autopilot's car comes down, the opponents appear and the match plays.
TEST(LevelIntroSimTest, TheAutopilotLandsAndTheMatchStartsSkippedOrWatched) {
    // The reveal window follows from the flag: without it the skip is taken at its first offer, so
    // opponents must appear between 5.0 and 5.2 s; with it the intro runs out and they appear
    // between 35.9 and 36.1 s.
    struct Case {
        const char* flags;
        double revealFrom, revealTo;
    } cases[] = {{"", 5.0, 5.2}, {" --watch-intro", 35.9, 36.1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        support::TempDir data;
        // Runs the built program with a new data directory for each case, so saved keys from one
        // run cannot affect the next. The limit of 48 must stay well above 36.1, or the watched
        // case would have no time left for the opponents to drive.
        const std::string cmd = std::string(DERBY_BINARY) + " sim --quiet --data-dir " + data.dir() +
                                " --mode 1 --level " + std::to_string(kIntroLevel) + " --seed 1 --autopilot --limit 48" +
                                c.flags;
        const support::CommandRun run = support::runCommand(cmd);
        ASSERT_TRUE(run.ok()) << cmd << "\n" << run.out;
        // The last argument turns exceptions off: output that is not JSON gives a discarded value,
        // which fails the is_object() check below and prints the text.
        const nlohmann::json r = nlohmann::json::parse(run.out, nullptr, false);
        ASSERT_TRUE(r.is_object() && r.contains("vehicles")) << run.out;
        EXPECT_TRUE(r["nan"].is_null());
        int opponents = 0;
        for (const auto& v : r["vehicles"]) {
            if (v["side"] == "player") {
                EXPECT_FALSE(v["destroyed"].get<bool>()) << "the landing wrecked the player";
                // The second coordinate is the height, so the car must end between 0.5 and 1.5,
                // neither still in the air nor through the floor.
                EXPECT_NEAR(v["at"][1].get<double>(), 1.0, 0.5) << "on the floor";
                continue;
            }
            ++opponents;
            const double from = v["from"];
            EXPECT_GE(from, c.revealFrom) << v["name"];
            EXPECT_LE(from, c.revealTo) << v["name"];
            EXPECT_GT(v["moved"].get<double>(), 3.0) << v["name"] << " drives once shown";
        }
        // The player's row was skipped above, so this count covers the other vehicles and must
        // match the level's data.
        EXPECT_EQ(opponents, static_cast<int>(LevelData::shooting()[kIntroLevel].opponents.size()));
    }
}

} // namespace
