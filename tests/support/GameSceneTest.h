#pragma once
#include <gtest/gtest.h>

namespace support {

// A fixture for tests that run game code: each test starts on fresh saved keys (in memory)
// and fresh game constants, with no log lines on stderr while it runs. The keys are those of
// a player past the tutorial ("DoneTutorial" 1): a test of the tutorials sets it back to 0.
class GameSceneTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
};

} // namespace support
