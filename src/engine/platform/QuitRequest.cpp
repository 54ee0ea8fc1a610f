/*
 * Holds one process-wide flag: the first request sets it and is logged, and repeats are ignored
 * until clear().
 */
#include "engine/platform/QuitRequest.h"

#include "engine/core/Log.h"

namespace engine {

namespace {
bool asked = false;
}

void QuitRequest::request(const std::string& who) {
    if (asked) return;
    asked = true;
    Log::info("Quit requested by " + who);
}

bool QuitRequest::requested() { return asked; }

void QuitRequest::clear() { asked = false; }

} // namespace engine
