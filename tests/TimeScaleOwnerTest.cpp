#include <gtest/gtest.h>

#include <limits>

#include "engine/core/Time.h"
#include "engine/core/TimeScaleOwner.h"

using engine::Time;
using engine::TimeScaleOwner;

namespace {
constexpr int kSlow = 100, kFreeze = 200, kPause = 300;

class TimeScaleOwnerTest : public ::testing::Test {
protected:
    void SetUp() override { TimeScaleOwner::clear(); }
    void TearDown() override { TimeScaleOwner::clear(); }
};
} // namespace

// Slow motion ending under a pause leaves the game paused; a freeze ending under a pause
// does not resume it; the pause ending goes back to what is still held below it.
TEST_F(TimeScaleOwnerTest, TheHighestRankHeldSetsTheTimeScale) {
    TimeScaleOwner::request(kSlow, 0.5f);
    EXPECT_FLOAT_EQ(Time::timeScale(), 0.5f);
    TimeScaleOwner::request(kPause, 0.0001f);
    EXPECT_FLOAT_EQ(Time::timeScale(), 0.0001f);
    TimeScaleOwner::release(kSlow);
    EXPECT_FLOAT_EQ(Time::timeScale(), 0.0001f) << "ending slow motion must not undo the pause";
    TimeScaleOwner::request(kFreeze, 0);
    TimeScaleOwner::release(kFreeze);
    EXPECT_FLOAT_EQ(Time::timeScale(), 0.0001f) << "a tutorial tap must not resume a paused game";
    TimeScaleOwner::request(kSlow, 0.5f);
    TimeScaleOwner::release(kPause);
    EXPECT_FLOAT_EQ(Time::timeScale(), 0.5f);
    EXPECT_EQ(TimeScaleOwner::top(), kSlow);
    TimeScaleOwner::release(kSlow);
    EXPECT_FLOAT_EQ(Time::timeScale(), 1.0f);
    EXPECT_EQ(TimeScaleOwner::top(), 0);
}

TEST_F(TimeScaleOwnerTest, BadRequestsAndReleasesOfNothingLeaveTimeRunning) {
    for (float bad : {-1.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        TimeScaleOwner::request(kSlow, bad);
        EXPECT_FLOAT_EQ(Time::timeScale(), 1.0f);
    }
    Time::setTimeScale(0.25f); // a script's own setting stays until a request changes
    TimeScaleOwner::release(kPause);
    EXPECT_FLOAT_EQ(Time::timeScale(), 0.25f);
    EXPECT_FALSE(TimeScaleOwner::holds(kPause));
    TimeScaleOwner::clear();
    EXPECT_FLOAT_EQ(Time::timeScale(), 1.0f);
}
