// Long headless runs: computer-driven vehicles in every arena stay inside, on the floor, and
// keep moving.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "content/ArenaData.h"
#include "content/ArenaSandbox.h"
#include "engine/core/Engine.h"
#include "engine/store/Prefs.h"
#include "engine/vehicle/VehicleController.h"
#include "game/state/Constant.h"
#include "support/GameSceneTest.h"

using namespace engine;

namespace {

class ArenaSoakTest : public support::GameSceneTest, public ::testing::WithParamInterface<int> {};

TEST_P(ArenaSoakTest, EightVehiclesForFiveMinutes) {
    Runtime rt;
    Random::seed(static_cast<uint64_t>(GetParam()) + 11);
    const int arenaIndex = GetParam();
    ArenaData arena = ArenaData::loadIndex(arenaIndex);
    auto cars = ArenaSandbox::build(rt, {arenaIndex, 8, /*invulnerable=*/true});
    ASSERT_EQ(cars.size(), 8u);

    // Stuck: not once above walking pace for twenty seconds. Invulnerable cars shove each other
    // back and forth for ever; that is ramming, not being stuck. A car ramming another while
    // its tail is against a prop stays below walking pace for up to about 17 s before it works
    // free (measured over 5 to 11 cars in every arena).
    struct Track { double lastMoved = 0; double worstStill = 0; };
    std::vector<Track> tracks(cars.size());

    double lowest = 1e9;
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
            if (cars[i]->getComponent<VehicleController>()->speed > 5.0f) t.lastMoved = second;
            t.worstStill = std::max(t.worstStill, second - t.lastMoved);
        }
    }
    for (size_t i = 0; i < cars.size(); ++i)
        EXPECT_LE(tracks[i].worstStill, 20.0) << "arena " << arenaIndex << " car " << i << " stood still too long";
    RecordProperty("lowestY", std::to_string(lowest));
}

INSTANTIATE_TEST_SUITE_P(EveryArena, ArenaSoakTest, ::testing::Values(0, 1, 2),
                         [](const auto& info) { return "Arena" + std::to_string(info.param); });

} // namespace
