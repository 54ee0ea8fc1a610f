#include "support/GameSceneTest.h"

#include "engine/core/Log.h"
#include "engine/store/Prefs.h"
#include "game/state/Constant.h"

namespace support {

void GameSceneTest::SetUp() {
    engine::Prefs::resetForTests();
    Constant::reset();
    engine::Log::setStderrEnabled(false);
}

void GameSceneTest::TearDown() { engine::Log::setStderrEnabled(true); }

} // namespace support
