#pragma once
#include <functional>
#include <string>

// How the cross-promotion downloads reach the network: through the engine's HTTP client,
// or through whatever a test puts in. The callback runs on the main thread; `ok` is false
// for any failure (no reply, error status, too large).
class PromoTransport {
public:
    using Done = std::function<void(bool ok, const std::string& body)>;
    using Fetch = std::function<void(const std::string& url, size_t maxBytes, Done done)>;
    // nullptr goes back to the HTTP client.
    static void use(Fetch fetch);
    static void get(const std::string& url, size_t maxBytes, Done done);
    // One log line per run when a feed is neither downloadable nor cached.
    static void noteNothingToShow();
    static void resetNote();
};
