/*
 * Keeps at most one upload in flight, driven by repeated update() calls. update() joins a batch
 * into a request and sends it; the reply reaches finished(), which frees request_ and sets
 * nextAttempt_, the time update() waits for. Delays count from now_, the clock of the last
 * update().
 */
#include "engine/net/EventUploader.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"

namespace engine {

EventUploader::Transport EventUploader::httpClient() {
    return {[](HttpRequest r, HttpClient::Callback cb) { return HttpClient::send(std::move(r), std::move(cb)); },
            [](uint64_t id) { HttpClient::cancel(id); }};
}

EventUploader::EventUploader(EventJournal& journal, std::string url, Transport transport, Tuning tuning)
    : journal_(journal), url_(std::move(url)), transport_(std::move(transport)), tuning_(tuning) {}

EventUploader::EventUploader(EventJournal& journal, std::string url, Transport transport)
    : EventUploader(journal, std::move(url), std::move(transport), Tuning{}) {}

EventUploader::~EventUploader() {
    *alive_ = false;
    if (request_ && transport_.cancel) transport_.cancel(request_);
}

void EventUploader::update(double now) {
    now_ = now;
    if (url_.empty() || request_ || now < nextAttempt_) return;
    auto batch = journal_.unsent(tuning_.batch);
    if (batch.empty()) return;
    HttpRequest req;
    req.method = "POST";
    req.url = url_;
    req.headers = {{"Content-Type", "application/json"}};
    req.body = "[";
    for (size_t i = 0; i < batch.size(); ++i) req.body += (i ? "," : "") + batch[i].line;
    req.body += "]";
    req.totalTimeoutMs = tuning_.timeoutMs;
    // The connect limit never exceeds the total: 10000 ms gives 5000, 3000 gives 3000.
    req.connectTimeoutMs = std::min(tuning_.timeoutMs, 5000L);
    req.maxBytes = 64u << 10;
    const uint64_t lastSeq = batch.back().seq;
    std::weak_ptr<bool> alive = alive_;
    // Marked in flight before sending: a transport may answer at once.
    request_ = ~uint64_t(0);
    uint64_t id = transport_.send(std::move(req), [this, alive, lastSeq](const HttpResponse& r) {
        // The destructor clears the flag, so a reply that comes after it returns before touching
        // this.
        if (alive.expired() || !*alive.lock()) return;
        finished(lastSeq, r);
    });
    // If the reply came inside send(), finished() has already set request_ to 0; storing the id
    // then would block update() for good.
    if (request_) request_ = id;
}

void EventUploader::finished(uint64_t lastSeq, const HttpResponse& r) {
    request_ = 0;
    if (r.ok && r.status >= 200 && r.status < 300) {
        std::string why;
        if (journal_.markSent(lastSeq, &why)) {
            failures_ = 0;
            nextAttempt_ = now_;
            return;
        }
        Log::warning("Events sent but " + why + "; they will be sent again");
    } else {
        Log::warning("Events not sent to " + url_ + ": " + (r.ok ? "status " + std::to_string(r.status) : r.error));
    }
    ++failures_;
    // With the default tuning the waits are 2, 4, 8 and so on to 256 s; the ninth failure's 512 s
    // is cut to 300. Capping the exponent at 30 keeps the power finite however long the failures
    // last.
    const double delay = std::min(tuning_.maxDelay, tuning_.firstDelay * std::pow(2.0, std::min(failures_ - 1, 30)));
    nextAttempt_ = now_ + delay;
}

} // namespace engine
