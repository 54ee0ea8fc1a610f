// Long headless runs: armed computer-driven vehicles in every arena stay inside, on the
// floor, keep moving and fight.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "content/ArenaData.h"
#include "content/ArenaSandbox.h"
#include "engine/core/Engine.h"
#include "engine/store/Prefs.h"
#include "engine/vehicle/VehicleController.h"
#include "game/state/Constant.h"
#include "game/vehicles/HealthScript.h"
#include "game/weapons/RocketController.h"
#include "support/GameSceneTest.h"

using namespace engine;

namespace {

// Centre to centre: two cars nose to side or side by side.
constexpr float kRammingDistance = 4.0f;

class ArenaSoakTest : public support::GameSceneTest, public ::testing::WithParamInterface<int> {};

TEST_P(ArenaSoakTest, EightVehiclesForFiveMinutes) {
    Runtime rt;
    Random::seed(static_cast<uint64_t>(GetParam()) + 11);
    const int arenaIndex = GetParam();
    ArenaData arena = ArenaData::loadIndex(arenaIndex);
    ArenaSandbox::Options options{arenaIndex, 8, /*invulnerable=*/true};
    options.armed = true;
    auto cars = ArenaSandbox::build(rt, options);
    ASSERT_EQ(cars.size(), 8u);

    // Stuck: not once above walking pace for ten seconds. Invulnerable cars shove each other
    // back and forth for ever, and armed ones meet in scrums that last: a car pressed against
    // another is ramming, not being stuck.
    auto pressedAgainstACar = [&](size_t i) {
        const Vector3 p = cars[i]->transform().position();
        for (size_t j = 0; j < cars.size(); ++j)
            if (j != i && Vector3::distance(cars[j]->transform().position(), p) < kRammingDistance) return true;
        return false;
    };
    struct Track { double lastMoved = 0; double worstStill = 0; };
    std::vector<Track> tracks(cars.size());

    double lowest = 1e9;
    bool missileFlew = false;
    for (int quarter = 1; quarter <= 4 * 300; ++quarter) {
        rt.advance(0.25);
        const double second = quarter * 0.25;
        for (size_t i = 0; i < cars.size(); ++i) {
            ASSERT_TRUE(cars[i]) << "car " << i << " was removed";
            Vector3 p = cars[i]->transform().position();
            ASSERT_TRUE(arena.inside(p.x, p.z)) << "arena " << arenaIndex << " car " << i << " left at t=" << second
                                                << " (" << p.x << ", " << p.y << ", " << p.z << ")";
            lowest = std::min(lowest, static_cast<double>(p.y));
            ASSERT_GT(p.y, -0.5) << "arena " << arenaIndex << " car " << i << " fell through at t=" << second;
            Track& t = tracks[i];
            if (cars[i]->getComponent<VehicleController>()->speed > 5.0f || pressedAgainstACar(i)) t.lastMoved = second;
            t.worstStill = std::max(t.worstStill, second - t.lastMoved);
        }
        missileFlew = missileFlew || rt.findObjectOfType<RocketController>();
    }
    for (size_t i = 0; i < cars.size(); ++i)
        EXPECT_LE(tracks[i].worstStill, 10.0) << "arena " << arenaIndex << " car " << i << " stood still too long";
    // The guns and launchers were in use, not only mounted.
    auto lost = [&](size_t i) {
        const auto* h = cars[i]->getComponent<HealthScript>();
        return h->startingHealth - h->currentHealth;
    };
    float opponentsLost = 0;
    for (size_t i = 1; i < cars.size(); ++i) opponentsLost += lost(i);
    EXPECT_GT(lost(0), 0) << "arena " << arenaIndex << ": nobody shot the hunter";
    EXPECT_GT(opponentsLost, 0) << "arena " << arenaIndex << ": the hunter never hit an opponent";
    EXPECT_TRUE(missileFlew) << "arena " << arenaIndex << ": no missile was fired";
    RecordProperty("lowestY", std::to_string(lowest));
}

INSTANTIATE_TEST_SUITE_P(EveryArena, ArenaSoakTest, ::testing::Values(0, 1, 2),
                         [](const auto& info) { return "Arena" + std::to_string(info.param); });

} // namespace
