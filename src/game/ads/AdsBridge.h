#pragma once
#include <string>

#include "engine/core/Value.h"

// Reaches the ads facade (and the analytics behind it) by operation name, when the facade
// is in the scene. Calls into the ad and analytics layers never stop the caller: a failure
// is logged and the caller goes on.
struct AdsBridge {
    // Returns whether a facade took the call.
    static bool call(const std::string& operation, const engine::Args& args = {});
    static constexpr const char* FacadeType = "AdsCallingManager";

    // Names the moment of the game the calls in its scope belong to, for the ads journal.
    struct Moment {
        explicit Moment(std::string name);
        ~Moment();
        Moment(const Moment&) = delete;
        Moment& operator=(const Moment&) = delete;
        std::string previous;
    };
    static const std::string& moment();
};
