#pragma once
#include <functional>
#include <memory>
#include <string>

// Is the device online for ads? A reply from the configured address within `timeOut`
// seconds whose round trip took 1 to 219 ms counts as online. The wait is measured on the
// wall clock, not in game time, so a check started while the game is paused still ends
// (counted in game time it would last for hours and drop every later check as busy).
// A check asked for while one is running is dropped: no result follows it.
class ConnectivityChecker {
public:
    using Result = std::function<void(bool online, long pingMs)>;
    // How a check reaches the address: calls back once with whether it answered within
    // timeoutMs and the wall time it took. The default is engine::Reachability's HEAD probe.
    using Probe = std::function<void(const std::string& url, long timeoutMs, std::function<void(bool, long)>)>;

    float timeOut = 1;   // seconds
    float tempTime = 0;  // seconds the last check waited
    bool busy = false;
    std::string address; // empty: every check answers offline at once

    explicit ConnectivityChecker(Probe probe = {});
    void CheckInternetConnection(Result done);

    // The reply-time rule, both ends included.
    static bool countsAsOnline(bool answered, long pingMs) { return answered && pingMs >= 1 && pingMs <= 219; }

private:
    Probe probe_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};
