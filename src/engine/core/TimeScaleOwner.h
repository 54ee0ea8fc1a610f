#pragma once
#include <map>

namespace engine {

// The one writer of the time scale while several things want it (a pause, a freeze, slow
// motion): each holds a request under its own rank, and the time scale is the request of
// the highest rank held, or 1 with none. Releasing one never undoes a higher one.
// Time::setTimeScale stays for tools and scripts; a change of the requests sets it again.
class TimeScaleOwner {
public:
    static void request(int rank, float scale);
    static void release(int rank);
    static bool holds(int rank);
    // The highest rank held, or 0 with none.
    static int top();
    // Drops every request and sets the time scale back to 1 (a scene change).
    static void clear();

private:
    static void apply();
    static std::map<int, float>& requests();
};

} // namespace engine
