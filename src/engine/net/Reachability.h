#pragma once
#include <functional>
#include <string>

namespace engine {

// Is an address answering? An HTTP HEAD through HttpClient's worker, timed on the wall clock,
// so a check made while the game is paused (time scale 0) still ends. While a probe of an
// address is in flight, a second probe of it joins the first instead of starting another.
class Reachability {
public:
    // reachable: any HTTP reply came within timeoutMs; elapsedMs is the wall time it took
    // (at least 1 when reachable). Runs on a later HttpClient::deliver(); a probe dropped by
    // HttpClient::shutdown never calls back, and the next probe of its address starts anew.
    using Callback = std::function<void(bool reachable, long elapsedMs)>;
    static void probe(const std::string& url, long timeoutMs, Callback done);
    static bool inFlight(const std::string& url);
    static void reset(); // forgets probes in flight (tests, shutdown)
};

} // namespace engine
