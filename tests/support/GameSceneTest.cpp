#include "support/GameSceneTest.h"

#include "engine/core/Log.h"
#include "engine/store/Prefs.h"
#include "game/state/Constant.h"

namespace support {

void GameSceneTest::SetUp() {
    engine::Prefs::resetForTests();
    // A player past the tutorial: no driving lesson freezes a test's match unless it asks.
    engine::Prefs::setInt("DoneTutorial", 1);
    Constant::reset();
    engine::Log::setStderrEnabled(false);
}

void GameSceneTest::TearDown() { engine::Log::setStderrEnabled(true); }

} // namespace support
