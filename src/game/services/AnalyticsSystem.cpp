/*
 * Passes steady_clock seconds to the uploader each frame, so changes to the system time do not
 * disturb it.
 */
#include "game/services/AnalyticsSystem.h"

#include <chrono>

#include "game/services/Analytics.h"

void AnalyticsSystem::lateFrame(float) {
    using namespace std::chrono;
    Analytics::update(duration<double>(steady_clock::now().time_since_epoch()).count());
}
