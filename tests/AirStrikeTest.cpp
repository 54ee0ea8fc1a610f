// The air strike: the announcement, the rockets' rhythm and stride through the drop points,
// the drop-point bound and the planes' turns.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "content/HudBuilder.h"
#include "content/WeaponPrefabs.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/core/Engine.h"
#include "engine/store/Prefs.h"
#include "engine/ui/Text.h"
#include "game/match/GamePlayHud.h"
#include "game/state/Constant.h"
#include "game/weapons/AirStrike.h"
#include "game/weapons/PlaneMovement.h"

using namespace engine;

namespace {

// Each test builds its scene inside rt and then moves the clock with advance. The rocket prefab
// made in strike() fills drops and dropTimes, so the tests read rhythm and stride from those two
// lists instead of watching rocket objects.
class AirStrikeTest : public ::testing::Test {
protected:
    void SetUp() override {
        Prefs::resetForTests();
        Constant::reset();
        Prefs::setInt("ModeSelection", 3);
        Log::setStderrEnabled(false);
        // 1/128 is a power of two, so adding frames brings no rounding error and the times below
        // can be probed 0.1 s either side of an edge.
        rt.setFrameDelta(1.0f / 128);
    }
    // The log switch is static, so it would stay off for later tests in the same process unless it
    // is put back here.
    void TearDown() override { Log::setStderrEnabled(true); }

    // Drop points 0..points-1 along x; each dropped rocket records its point's index.
    AirStrike& strike(int points, int totalRocketPos, int rocketLimit, int wait, int planes = 0) {
        // Set inside the build callback and dereferenced after it, so the callback has to have run
        // by the time build returns.
        AirStrike* a = nullptr;
        rt.build([&] {
            hud = HudBuilder::build().getComponent<GamePlayHud>();
            GameObject& root = GameObject::create("AirStrike");
            GameObject& pos = GameObject::create("RocketPos", &root.transform());
            for (int i = 0; i < points; ++i)
                GameObject::create("Drop" + std::to_string(i), &pos.transform())
                    .transform()
                    .setLocalPosition({static_cast<float>(i), 40, 0});
            for (int i = 0; i < planes; ++i) {
                GameObject& p = GameObject::create("Plane" + std::to_string(i), &root.transform());
                p.setActive(false);
                // The list is never emptied, so a second strike() call in one test would hand the
                // earlier planes to the new strike as well.
                planeObjects.push_back(&p);
            }
            a = &root.addComponent<AirStrike>();
            a->rocketPos = &pos;
            a->totalRocketPos = totalRocketPos;
            a->rocketLimit = rocketLimit;
            a->airStrikeWait = wait;
            for (GameObject* p : planeObjects) a->Plane.emplace_back(p);
            a->rocket = Prefab{"Rocket", {}, {}, [this](GameObject& o) {
                                   // Adding 0.5 before the cast rounds to the nearest index, so
                                   // 2.9999 gives 3 and not 2. This holds because no drop point
                                   // has a negative x.
                                   drops.push_back(static_cast<int>(o.transform().position().x + 0.5f));
                                   dropTimes.push_back(Time::time());
                               }};
        });
        return *a;
    }
    // Needs strike() first, since hud is null until a scene has been built.
    bool announced() { return hud->AirStrikeText->gameObject().activeSelf(); }

    Runtime rt;
    GamePlayHud* hud = nullptr;
    std::vector<int> drops;
    std::vector<double> dropTimes;
    std::vector<GameObject*> planeObjects;
};

// With a wait of 5 s the announcement runs from 5 to 15 s and the rockets fall at 15, 17.5 and so
// on up to 37.5 s. The advances add up to 40.1 s, which is before a second wave could drop
// anything.
TEST_F(AirStrikeTest, TheHudAnnouncesForTenSecondsThenRocketsFallTwoAndAHalfSecondsApart) {
    strike(10, 9, 20, 5);
    rt.advance(4.9);
    EXPECT_FALSE(announced());
    rt.advance(0.2);
    EXPECT_TRUE(announced()) << "after the wait";
    rt.advance(9.8);
    EXPECT_TRUE(announced());
    EXPECT_TRUE(drops.empty()) << "nothing falls during the announcement";
    rt.advance(0.2);
    EXPECT_FALSE(announced());
    rt.advance(25);
    ASSERT_EQ(drops, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    // The tolerance of 0.02 s is a little over two frames, as a drop can only happen on a frame.
    for (size_t i = 1; i < dropTimes.size(); ++i) EXPECT_NEAR(dropTimes[i] - dropTimes[i - 1], 2.5, 0.02);
    EXPECT_NEAR(dropTimes[0], 15, 0.02);
}

TEST_F(AirStrikeTest, EachWaveStridesFurtherThroughTheDropPoints) {
    AirStrike& a = strike(10, 9, 20, 1);
    // Wave k (stride k) takes 1 + 10 s, then 2.5 s per rocket.
    std::vector<std::vector<int>> waves;
    size_t seen = 0;
    for (int wave = 1; wave <= 9; ++wave) {
        const int stride = wave <= 8 ? wave : 1;
        // Integer division counts the strides that fit into the last index 9, and the 1 adds point
        // 0. Stride 4 gives 9 / 4 + 1 = 3 rockets, at points 0, 4 and 8.
        const int n = 9 / stride + 1;
        // The 2.5 s after the last rocket belong to the wave too, so wave 1 takes 11 + 25 = 36 s.
        // Each advance therefore ends where the next wave's wait begins, 11 s clear of its first
        // rocket.
        rt.advance(11 + 2.5 * n);
        waves.emplace_back(drops.begin() + static_cast<long>(seen), drops.end());
        seen = drops.size();
    }
    EXPECT_EQ(waves[0], (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(waves[1], (std::vector<int>{0, 2, 4, 6, 8}));
    EXPECT_EQ(waves[7], (std::vector<int>{0, 8}));
    EXPECT_EQ(waves[8], waves[0]) << "the stride starts again at 1";
    // The counter runs on across waves, 40 in all here.
    EXPECT_EQ(a.rocketsDropped(), 10 + 5 + 4 + 3 + 2 + 2 + 2 + 2 + 10);
}

TEST_F(AirStrikeTest, AWaveDropsAtMostTheLimitPlusOne) {
    strike(10, 9, 2, 1);
    rt.advance(25); // the next wave's first rocket is due at 29.5 s
    EXPECT_EQ(drops, (std::vector<int>{0, 1, 2}));
}

TEST_F(AirStrikeTest, TheWaveStopsAtTheLastDropPointThatExists) {
    strike(4, 9, 20, 1); // the scene promises ten points and has four
    rt.advance(28);      // the next wave's first rocket is due at 32 s
    EXPECT_EQ(drops, (std::vector<int>{0, 1, 2, 3}));
    rt.advance(15);
    EXPECT_EQ(drops, (std::vector<int>{0, 1, 2, 3, 0, 2})) << "stride 2 through what exists";
}

TEST_F(AirStrikeTest, OnePlaneIsVisibleTwentySecondsOutOfEveryThirty) {
    // The wait of 1000 s keeps rockets and announcement out of the 55 s probed, which shows that
    // the planes' turns do not depend on airStrikeWait. The plane is shown from 5 to 25 s and
    // again from 35 to 55 s.
    strike(10, 9, 20, 1000, 1);
    GameObject* plane = planeObjects[0];
    struct Probe { double at; bool visible; };
    double now = 0;
    for (Probe p : {Probe{4.9, false}, Probe{5.1, true}, Probe{24.9, true}, Probe{25.1, false}, Probe{34.9, false},
                    Probe{35.1, true}, Probe{54.9, true}, Probe{55.1, false}}) {
        // The probes hold absolute times while advance takes a duration, hence the difference.
        rt.advance(p.at - now);
        now = p.at;
        EXPECT_EQ(plane->activeSelf(), p.visible) << "at " << p.at;
    }
}

TEST_F(AirStrikeTest, APlaneFliesToItsPointAndStopsThere) {
    GameObject *plane = nullptr, *to = nullptr;
    rt.build([&] {
        to = &GameObject::create("Point");
        to->transform().setPosition({0, 0, 100});
        plane = &GameObject::create("Plane");
        auto& m = plane->addComponent<PlaneMovement>();
        m.targetPoint = to;
        m.speed = 20;
    });
    // 2 s at speed 20 make 40 units. The plane reaches 100 after 5 s, so the further 10 s would
    // carry it far past the point if it did not stop.
    rt.advance(2);
    EXPECT_NEAR(plane->transform().position().z, 40, 0.5f);
    rt.advance(10);
    EXPECT_FLOAT_EQ(plane->transform().position().z, 100);
    plane->getComponent<PlaneMovement>()->speed = 0;
    // Moving the point away gives the plane somewhere to go, so only the zero speed can be what
    // holds it at 100.
    to->transform().setPosition({0, 0, 0});
    rt.advance(1);
    EXPECT_FLOAT_EQ(plane->transform().position().z, 100) << "speed 0 stays put";
}

TEST_F(AirStrikeTest, TheGamesAirStrikeRocketsFallStraightDownAndBurstOnTheFloor) {
    rt.addSystem<PhysicsWorld>();
    GameObject* strike = nullptr;
    rt.build([&] {
        hud = HudBuilder::build().getComponent<GamePlayHud>();
        GameObject& floor = GameObject::create("Floor");
        // The box is 1 high and centred at -0.5, which puts its top face at y = 0, the height
        // expected of the blast.
        floor.transform().setPosition({0, -0.5f, 0});
        floor.addComponent<BoxCollider>().setSize({200, 1, 200});
        strike = &instantiate(WeaponPrefabs::airStrike(false), {0, 40, 0}, Quaternion::identity());
    });
    AirStrike& a = *strike->getComponent<AirStrike>();
    rt.advance(a.airStrikeWait + AirStrike::kAnnounceSeconds + 0.1);
    ASSERT_EQ(a.rocketsDropped(), 1);
    GameObject* r = rt.find("AirStrikeRocket");
    ASSERT_NE(r, nullptr);
    EXPECT_LT(r->transform().forward().y, -0.99f) << "pointing down";
    // Only 1.6 s have passed since the first rocket and the second comes after 2.5 s, so finding
    // no rocket by name means the first one is gone.
    rt.advance(1.5);
    EXPECT_EQ(rt.find("AirStrikeRocket"), nullptr) << "it struck the floor";
    GameObject* blast = rt.find("Explosion");
    ASSERT_NE(blast, nullptr);
    EXPECT_NEAR(blast->transform().position().y, 0, 0.5f);
}

} // namespace
