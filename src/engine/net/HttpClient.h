#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace engine {

struct HttpRequest {
    std::string method = "GET"; // GET, POST or HEAD
    std::string url;            // http or https only; anything else is refused
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    long connectTimeoutMs = 5000;
    long totalTimeoutMs = 15000;
    size_t maxBytes = 4u << 20; // a longer body is cut off and refused
};

struct HttpResponse {
    bool ok = false;     // a reply came, its whole body within maxBytes (any status)
    long status = 0;     // HTTP status; 0 without a reply
    std::string body;
    std::string contentType;
    std::string finalUrl; // after redirects
    std::string error;    // why not ok: timeout, refused scheme, too large, connect failed...
    long elapsedMs = 0;   // wall-clock time from hand-over to the worker until the result
};

// Downloads for the game, off the frame: requests go to a worker thread (libcurl), and each
// result is handed back to its callback on the main thread, inside the frame loop, by
// `HttpSystem`. Only http(s); at most 3 redirects, each to http(s); TLS is verified; every
// body is capped. Nothing blocks the frame.
class HttpClient {
public:
    using Callback = std::function<void(const HttpResponse&)>;
    // Returns the request's id (never 0). A refused request (bad scheme) still calls back,
    // with ok false, on a later delivery.
    static uint64_t send(HttpRequest request, Callback done);
    // The callback of a cancelled request never runs.
    static void cancel(uint64_t id);
    // Requests sent and not yet delivered.
    static int pending();
    // Whether this request's callback is still to run (false once delivered, cancelled or
    // dropped by shutdown).
    static bool isPending(uint64_t id);
    // Runs the callbacks of the results that have arrived; HttpSystem calls it each frame.
    static void deliver();
    // Stops the worker, dropping what is queued (at exit; a later send starts it again).
    static void shutdown();

    // Error texts, for callers that tell the cases apart.
    static constexpr const char* TooLarge = "too large";
    static constexpr const char* Timeout = "timeout";
    static constexpr const char* RefusedScheme = "refused scheme";
    static constexpr const char* TooManyRedirects = "too many redirects";
    static constexpr const char* Untrusted = "certificate not trusted";
};

} // namespace engine
