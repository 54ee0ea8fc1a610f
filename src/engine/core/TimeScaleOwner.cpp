/*
 * Keeps the requests in a map sorted by rank, so the last entry is the one in force. request and
 * release change the map, then apply writes the winning scale to Time.
 */
#include "engine/core/TimeScaleOwner.h"

#include <cmath>

#include "engine/core/Time.h"

namespace engine {

std::map<int, float>& TimeScaleOwner::requests() {
    static std::map<int, float> r;
    return r;
}

void TimeScaleOwner::request(int rank, float scale) {
    if (!std::isfinite(scale) || scale < 0) scale = 1; // a bad request must not stop or reverse time
    requests()[rank] = scale;
    apply();
}

void TimeScaleOwner::release(int rank) {
    // Releasing a rank that holds nothing leaves the time scale as it is.
    if (requests().erase(rank) > 0) apply();
}

bool TimeScaleOwner::holds(int rank) { return requests().count(rank) > 0; }

int TimeScaleOwner::top() { return requests().empty() ? 0 : requests().rbegin()->first; }

void TimeScaleOwner::clear() {
    requests().clear();
    Time::setTimeScale(1);
}

void TimeScaleOwner::apply() { Time::setTimeScale(requests().empty() ? 1.0f : requests().rbegin()->second); }

} // namespace engine
