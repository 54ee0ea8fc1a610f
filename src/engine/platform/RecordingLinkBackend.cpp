/*
 * Takes every link by storing and logging it; no process is started.
 */
#include "engine/platform/RecordingLinkBackend.h"

#include "engine/core/Log.h"

namespace engine {

bool RecordingLinkBackend::open(const std::string& link) {
    links_.push_back(link);
    Log::info("Link recorded: " + link);
    return true;
}

} // namespace engine
