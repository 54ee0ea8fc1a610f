// What `derby sim` watches for the sweep: each AI vehicle's longest standstill while alive,
// its AI switched off, the distance it got, the first NaN pose, and why the match ended.
#include <gtest/gtest.h>


#include <cstdio>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>

#include "app/MatchWatch.h"
#include "engine/core/Engine.h"
#include "engine/physics/Rigidbody.h"
#include "game/vehicles/AICarController.h"
#include "game/vehicles/HealthScript.h"
#include "support/CommandRun.h"
#include "support/PhysicsScene.h"
#include "support/TempDir.h"

using namespace engine;

namespace {

// Handles into one built car so a test can change its velocity, health or active flag later; they
// own nothing, the runtime keeps the objects.
struct Car {
    GameObject* root = nullptr;
    Rigidbody* body = nullptr;
    HealthScript* health = nullptr;
};

// Builds a car that has a body and health but no AI driver, so an Enemy made here counts as one
// whose AI is off from its first sample. The active flag is set last, inside the same build, so an
// inactive car already has its components when a later wave switches it on.
Car car(Runtime& rt, const std::string& name, const char* tag, bool active = true) {
    Car c;
    rt.build([&] {
        c.root = &GameObject::create(name);
        c.root->setTag(tag);
        c.body = &c.root->addComponent<Rigidbody>();
        // There is no floor in these scenes: without gravity a car keeps just the velocity the
        // test gives it, and one left alone stands still instead of falling.
        c.body->setUseGravity(false);
        c.health = &c.root->addComponent<HealthScript>();
        c.root->setActive(active);
    });
    return c;
}

// Null when no vehicle has that name. The tests dereference the result directly, so the name must
// be one that was passed to car() and sampled at least once.
const MatchWatch::Vehicle* find(const MatchWatch& w, const std::string& name) {
    for (const auto& v : w.vehicles())
        if (v.name == name) return &v;
    return nullptr;
}

constexpr double kStep = 0.05;

// Samples from t0 to t1 (exclusive) as the sim does, every few frames.
void watch(MatchWatch& w, Runtime& rt, double t0, double t1, bool counting = true) {
    // The margin absorbs the rounding of repeatedly adding 0.05: 0 to 4 gives 80 samples, the last
    // near 3.95, and the sample at 4 is left to the next call. No frame is run here, so time is
    // only the t handed to sample().
    for (double t = t0; t < t1 - 1e-9; t += kStep) w.sample(rt, t, counting);
}

// Timeline: 0 to 4 and 4 to 5 count, 5 to 8 is the wave change and does not, 8 to 10 counts again.
// Velocities and health are changed only between the calls, so each change takes effect at a whole
// second.
TEST(MatchWatchTest, CountsTheLongestStandstillOfALiveCarOnly) {
    support::PhysicsScene scene;
    car(scene.rt, "Still", "Enemy");
    Car driving = car(scene.rt, "Driving", "Enemy");
    Car stopsAndGoes = car(scene.rt, "StopsAndGoes", "Enemy");
    Car wrecked = car(scene.rt, "Wrecked", "Enemy");
    Car lateWave = car(scene.rt, "LateWave", "Enemy", false);
    car(scene.rt, "Mate", "AIPlayerCharacter");
    car(scene.rt, "Player", "Player");
    driving.body->setVelocity({0, 0, 5});
    stopsAndGoes.body->setVelocity({0, 0, 0.4f}); // below the idle speed: standing still

    MatchWatch w;
    watch(w, scene.rt, 0, 4);
    stopsAndGoes.body->setVelocity({3, 0, 0});
    wrecked.health->currentHealth = -1; // destroyed: standing still no longer counts
    watch(w, scene.rt, 4, 5);
    stopsAndGoes.body->setVelocity({});
    // The wave change: nobody has controls; the stretch neither grows nor ends.
    watch(w, scene.rt, 5, 8, false);
    // LateWave was inactive in every sample so far; its record has to start at 8, not at 0.
    scene.rt.build([&] { lateWave.root->setActive(true); });
    watch(w, scene.rt, 8, 10);

    // Cars that were wrecked or came late are listed too. This is an assertion because the lines
    // below use the found records without a null check.
    ASSERT_EQ(w.vehicles().size(), 7u);
    const auto* v = find(w, "Still");
    // One stretch bridges the wave change: 4 + 1 + 2 = 7 s, and it still begins at 0. The 0.1
    // tolerance is two sampling steps.
    EXPECT_NEAR(v->longestIdle, 7.0, 0.1) << "10 s less the 3 s of the wave change";
    EXPECT_NEAR(v->longestIdleFrom, 0.0, 0.1);
    EXPECT_EQ(v->side, MatchWatch::Vehicle::Side::Opponent);
    ASSERT_TRUE(v->aiOffAt.has_value()) << "a car without an AI driver is one whose AI is off";
    EXPECT_NEAR(*v->aiOffAt, 0.0, 1e-9);
    EXPECT_FALSE(v->destroyed);

    EXPECT_NEAR(find(w, "Driving")->longestIdle, 0.0, 1e-9);
    // It stands from 0 to 4, drives from 4 to 5 and stands again from 5. Of that second stop only
    // 8 to 10 counts, and the shorter stretch must not replace the longer one.
    EXPECT_NEAR(find(w, "StopsAndGoes")->longestIdle, 4.0, 0.1) << "the first stop; the second is 2 s";
    // Its body never moves, so only the drop in health at 4 can end the stretch; otherwise it
    // would reach 7 s like Still.
    EXPECT_NEAR(find(w, "Wrecked")->longestIdle, 4.0, 0.1);
    EXPECT_TRUE(find(w, "Wrecked")->destroyed);

    v = find(w, "LateWave");
    EXPECT_NEAR(v->firstSeen, 8.0, 1e-9) << "a car of a later wave is watched from its arrival";
    EXPECT_NEAR(v->longestIdle, 2.0, 0.1);

    EXPECT_EQ(find(w, "Mate")->side, MatchWatch::Vehicle::Side::Mate);
    v = find(w, "Player");
    EXPECT_EQ(v->side, MatchWatch::Vehicle::Side::Player);
    EXPECT_FALSE(v->aiOffAt.has_value()) << "the player drives without an AI";
    EXPECT_FALSE(w.nan().has_value());
}

// Distance is measured from where a car was first sampled, here (1, 0, 1) for A, and keeps its
// maximum.
TEST(MatchWatchTest, DistanceOnTheGroundAndTheFirstNanPose) {
    support::PhysicsScene scene;
    Car a = car(scene.rt, "A", "Enemy");
    Car b = car(scene.rt, "B", "Enemy");
    a.root->transform().setPosition({1, 0, 1});
    MatchWatch w;
    w.sample(scene.rt, 0, true);
    // From (1, 1) to (4, 5) on the ground is 3 across and 4 along, so 5. Counting the 30 units of
    // height would give more than 30.
    a.root->transform().setPosition({4, 30, 5}); // 5 m on the ground, a leap up
    w.sample(scene.rt, 1, true);
    // Only 1 unit from the start, so a value that followed the latest position would drop here.
    a.root->transform().setPosition({1, 0, 2});
    w.sample(scene.rt, 2, true);
    EXPECT_NEAR(find(w, "A")->farthest, 5.0f, 1e-4f) << "the farthest it got, not where it ended";
    EXPECT_FALSE(w.nan().has_value());

    // Only the velocity is NaN and no frame runs before the sample, so a bad velocity must be
    // noticed even while the position is still finite.
    b.body->setVelocity({std::numeric_limits<float>::quiet_NaN(), 0, 0});
    w.sample(scene.rt, 3, true);
    // A second bad car one sample later must neither replace B's record nor spoil the maximum A
    // already has.
    a.root->transform().setPosition({std::numeric_limits<float>::quiet_NaN(), 0, 0});
    w.sample(scene.rt, 4, true);
    ASSERT_TRUE(w.nan().has_value());
    EXPECT_EQ(w.nan()->object, "B") << "the first one seen";
    EXPECT_EQ(w.nan()->at, 3.0);
    EXPECT_NEAR(find(w, "A")->farthest, 5.0f, 1e-4f) << "a NaN pose is no distance";
}

// The chase is timed from the moment the target is destroyed, not from when it was picked: 0 to 2
// is an ordinary pursuit, 2 to 6 a wreck chase, and 6 to 9 has a live target again.
TEST(MatchWatchTest, CountsHowLongAnAIKeepsADestroyedCarAsItsTarget) {
    support::PhysicsScene scene;
    Car target = car(scene.rt, "Target", "Enemy");
    Car other = car(scene.rt, "Other", "Enemy");
    Car mate = car(scene.rt, "Mate", "AIPlayerCharacter");
    AICarController* ai = nullptr;
    // With a driver component present, the mate has no time at which its AI went off, unlike the
    // plain cars from car().
    scene.rt.build([&] { ai = &mate.root->addComponent<AICarController>(); });
    ai->CarDestination = target.root;
    other.body->setVelocity({0, 0, 5});

    MatchWatch w;
    watch(w, scene.rt, 0, 2);
    target.health->currentHealth = -1;
    // The target is now inactive as well as destroyed, so the watch must still recognise it
    // through the AI's destination.
    scene.rt.build([&] { target.root->setActive(false); }); // a destroyed car is hidden
    watch(w, scene.rt, 2, 6);
    // Ends the stretch at 6, which gives 6 - 2 = 4 s; had the destination stayed, it would have
    // grown to 7 s.
    ai->CarDestination = other.root; // it takes a live one at last
    watch(w, scene.rt, 6, 9);

    const auto* v = find(w, "Mate");
    EXPECT_FALSE(v->aiOffAt.has_value());
    EXPECT_NEAR(v->longestWreckChase, 4.0, 0.1);
    EXPECT_NEAR(v->longestWreckChaseFrom, 2.0, 0.1);
    EXPECT_NEAR(find(w, "Other")->longestWreckChase, 0.0, 1e-9) << "no AI, no target";
}

// Runs the built program and returns its JSON output. The fresh data directory keeps saved
// settings of other runs out of the result and lives until the output has been read. Parsing does
// not throw: bad output gives a discarded value, which fails the caller's is_object() check. A
// failed run is reported with EXPECT, since ASSERT cannot be used in a function that returns a
// value.
nlohmann::json sim(const std::string& args) {
    support::TempDir data;
    const std::string cmd = std::string(DERBY_BINARY) + " sim --quiet --data-dir " + data.dir() + " " + args;
    const support::CommandRun run = support::runCommand(cmd);
    EXPECT_TRUE(run.ok()) << args << ": " << run.out;
    return nlohmann::json::parse(run.out, nullptr, false);
}

TEST(MatchWatchTest, SimSaysWhyTheMatchEnded) {
    struct Case {
        const char* args;
        const char* endedBy;
    };
    // Seed 14 loses Derby level 0 (as in SimTest); Flag with no opponents runs out its timer, the
    // autopilot taking flags alone.
    const Case cases[] = {
        {"--mode 0 --level 0 --seed 1 --autopilot", "won"},
        {"--mode 0 --level 0 --seed 14 --autopilot", "lost"},
        {"--mode 0 --level 0 --seed 1 --limit 5", "limit"},
        {"--mode 2 --arena 0 --players 1 --seed 1 --autopilot", "timeUp"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const nlohmann::json r = sim(c.args);
        ASSERT_TRUE(r.is_object());
        EXPECT_EQ(r["endedBy"], c.endedBy);
        EXPECT_TRUE(r["nan"].is_null());
        ASSERT_TRUE(r["vehicles"].is_array());
        int players = 0;
        // Each comparison adds 0 or 1, so this counts the vehicles on the player's side.
        for (const auto& v : r["vehicles"]) players += v["side"] == "player";
        EXPECT_EQ(players, 1);
        // Wrapped in a string so that the text is compared, not two pointers. Only this case
        // checks the flag reward of 10 coins each and that the match ran for at least 179 game
        // seconds.
        if (std::string(c.endedBy) == "timeUp") {
            EXPECT_EQ(r["coins"].get<int>(), 10 * r["flags"].get<int>());
            EXPECT_GE(r["gameSeconds"].get<double>(), 179.0);
            EXPECT_EQ(r["vehicles"].size(), 1u) << "--players 1: the player alone";
        }
    }
}

} // namespace
