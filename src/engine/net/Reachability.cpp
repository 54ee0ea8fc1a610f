#include "engine/net/Reachability.h"

#include "engine/net/HttpClient.h"

#include <algorithm>
#include <map>
#include <vector>

namespace engine {

namespace {
// Main thread only, like the callbacks that read it.
struct Probe {
    uint64_t id = 0;
    std::vector<Reachability::Callback> waiting;
};
std::map<std::string, Probe>& probes() {
    static std::map<std::string, Probe> p;
    return p;
}
} // namespace

void Reachability::probe(const std::string& url, long timeoutMs, Callback done) {
    auto& all = probes();
    if (auto it = all.find(url); it != all.end()) {
        if (HttpClient::isPending(it->second.id)) {
            it->second.waiting.push_back(std::move(done));
            return;
        }
        all.erase(it); // its request was dropped (client shut down): start afresh
    }
    Probe& p = all[url];
    p.waiting.push_back(std::move(done));
    HttpRequest r;
    r.method = "HEAD";
    r.url = url;
    r.connectTimeoutMs = timeoutMs;
    r.totalTimeoutMs = timeoutMs;
    r.maxBytes = 64 * 1024;
    p.id = HttpClient::send(std::move(r), [url](const HttpResponse& res) {
        auto& all = probes();
        auto it = all.find(url);
        if (it == all.end()) return;
        std::vector<Callback> waiting = std::move(it->second.waiting);
        all.erase(it);
        const bool reachable = res.status > 0;
        // A reply within the same millisecond (loopback) still took time: at least 1 ms.
        const long ms = reachable ? std::max(1L, res.elapsedMs) : res.elapsedMs;
        for (auto& cb : waiting)
            if (cb) cb(reachable, ms);
    });
}

bool Reachability::inFlight(const std::string& url) { return probes().count(url) > 0; }

void Reachability::reset() {
    for (auto& [url, p] : probes()) HttpClient::cancel(p.id);
    probes().clear();
}

} // namespace engine
