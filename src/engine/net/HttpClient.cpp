#include "engine/net/HttpClient.h"

#include <mutex>

namespace engine {

// Stand-in until the worker is built: every request is refused, on a later delivery.
namespace {
std::mutex mu;
std::vector<std::pair<uint64_t, HttpClient::Callback>> queued;
uint64_t nextId = 1;
} // namespace

uint64_t HttpClient::send(HttpRequest, Callback done) {
    std::lock_guard<std::mutex> lock(mu);
    queued.emplace_back(nextId, std::move(done));
    return nextId++;
}

void HttpClient::cancel(uint64_t id) {
    std::lock_guard<std::mutex> lock(mu);
    std::erase_if(queued, [id](const auto& q) { return q.first == id; });
}

int HttpClient::pending() {
    std::lock_guard<std::mutex> lock(mu);
    return static_cast<int>(queued.size());
}

void HttpClient::deliver() {
    std::vector<std::pair<uint64_t, Callback>> now;
    {
        std::lock_guard<std::mutex> lock(mu);
        now.swap(queued);
    }
    HttpResponse r;
    r.error = "no network layer";
    for (auto& [id, cb] : now)
        if (cb) cb(r);
}

void HttpClient::shutdown() {
    std::lock_guard<std::mutex> lock(mu);
    queued.clear();
}

} // namespace engine
