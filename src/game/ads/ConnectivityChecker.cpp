/*
 * Runs one connectivity check at a time: busy is raised before the probe is called and lowered by
 * its reply, which countsAsOnline judges and the caller's callback receives.
 */
#include "game/ads/ConnectivityChecker.h"

#include <memory>

#include "engine/net/Reachability.h"

ConnectivityChecker::ConnectivityChecker(Probe probe) : probe_(std::move(probe)) {
    if (!probe_) probe_ = [](const std::string& url, long timeoutMs, std::function<void(bool, long)> cb) {
        engine::Reachability::probe(url, timeoutMs, std::move(cb));
    };
}

void ConnectivityChecker::CheckInternetConnection(Result done) {
    if (busy) return;
    if (address.empty()) {
        tempTime = 0;
        if (done) done(false, 0);
        return;
    }
    busy = true;
    const long timeoutMs = static_cast<long>(timeOut * 1000);
    // The checker may be gone when the reply comes (the facade destroyed with its scene).
    std::weak_ptr<int> alive = alive_;
    probe_(address, timeoutMs, [this, alive, timeoutMs, done](bool answered, long ms) {
        if (alive.expired()) return;
        // Lowered before done runs, so that the callback can start the next check itself without
        // it being dropped as busy.
        busy = false;
        tempTime = 0;
        const bool inTime = answered && ms < timeoutMs;
        if (done) done(countsAsOnline(inTime, ms), ms);
    });
}
