#pragma once
#include <string>

namespace engine {

// One play request as a backend hears it: what, from which object, how, and when.
struct PlayRecord {
    std::string clip;         // the clip's name
    std::string sourceObject; // the name of the source's object
    float volume = 1;         // for a one-shot: the source's volume times its scale
    float pitch = 1;
    bool loop = false;        // one-shots never loop
    double gameTime = 0;      // Time::time() at the request
    double realTime = 0;      // Time::realtime() at the request
};

} // namespace engine
