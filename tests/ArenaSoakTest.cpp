// Long headless runs: computer-driven vehicles in every arena stay inside, on the floor, and
// keep moving.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "content/ArenaData.h"
#include "content/ArenaSandbox.h"
#include "engine/core/Engine.h"
#include "engine/store/Prefs.h"
#include "game/state/Constant.h"

using namespace engine;

namespace {

class ArenaSoakTest : public ::testing::TestWithParam<int> {};

TEST_P(ArenaSoakTest, EightVehiclesForFiveMinutes) {
    Prefs::resetForTests();
    Constant::reset();
    Log::setStderrEnabled(false);
    Runtime rt;
    Random::seed(static_cast<uint64_t>(GetParam()) + 11);
    const int arenaIndex = GetParam();
    ArenaData arena = ArenaData::loadIndex(arenaIndex);
    auto cars = ArenaSandbox::build(rt, {arenaIndex, 8, /*invulnerable=*/true});
    ASSERT_EQ(cars.size(), 8u);

    struct Track { Vector3 last; double lastMoved = 0; double worstStill = 0; };
    std::vector<Track> tracks(cars.size());
    for (size_t i = 0; i < cars.size(); ++i) tracks[i].last = cars[i]->transform().position();

    double lowest = 1e9;
    for (int second = 1; second <= 300; ++second) {
        rt.advance(1.0);
        for (size_t i = 0; i < cars.size(); ++i) {
            ASSERT_TRUE(cars[i]) << "car " << i << " was removed";
            Vector3 p = cars[i]->transform().position();
            ASSERT_TRUE(arena.inside(p.x, p.z)) << "arena " << arenaIndex << " car " << i << " left at t=" << second
                                                << " (" << p.x << ", " << p.y << ", " << p.z << ")";
            lowest = std::min(lowest, static_cast<double>(p.y));
            ASSERT_GT(p.y, -0.5) << "arena " << arenaIndex << " car " << i << " fell through at t=" << second;
            Track& t = tracks[i];
            if (Vector3::distance(p, t.last) > 2.0f) {
                t.last = p;
                t.lastMoved = second;
            }
            t.worstStill = std::max(t.worstStill, second - t.lastMoved);
        }
    }
    for (size_t i = 0; i < cars.size(); ++i)
        EXPECT_LE(tracks[i].worstStill, 10.0) << "arena " << arenaIndex << " car " << i << " stood still too long";
    RecordProperty("lowestY", std::to_string(lowest));
    Log::setStderrEnabled(true);
}

INSTANTIATE_TEST_SUITE_P(EveryArena, ArenaSoakTest, ::testing::Values(0, 1, 2),
                         [](const auto& info) { return "Arena" + std::to_string(info.param); });

} // namespace
