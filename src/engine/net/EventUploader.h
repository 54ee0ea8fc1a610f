#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/net/HttpClient.h"
#include "engine/platform/EventJournal.h"

namespace engine {

// Sends a journal's unsent events to an address, a batch at a time: a POST whose body is a
// JSON array of the journal's lines. Only a 2xx reply moves the journal's cursor past the
// batch; anything else keeps it and waits, twice as long after each failure up to a cap.
// Delivery is at least once: a batch whose reply was lost is sent again, and the receiver
// tells repeats by their sequence numbers.
class EventUploader {
public:
    // How a request is made; HttpClient by default, a recorder in tests.
    struct Transport {
        std::function<uint64_t(HttpRequest, HttpClient::Callback)> send;
        std::function<void(uint64_t)> cancel;
    };
    struct Tuning {
        size_t batch = 50;
        double firstDelay = 2.0; // seconds after the first failure
        double maxDelay = 300.0;
        long timeoutMs = 10000;
    };

    EventUploader(EventJournal& journal, std::string url, Transport transport, Tuning tuning);
    EventUploader(EventJournal& journal, std::string url, Transport transport = httpClient());
    EventUploader(const EventUploader&) = delete;
    EventUploader& operator=(const EventUploader&) = delete;
    ~EventUploader();

    // Call often with a clock in real seconds (not game time: a pause must not stop it).
    void update(double now);

    bool inFlight() const { return request_ != 0; }
    int failures() const { return failures_; }
    double nextAttempt() const { return nextAttempt_; }
    static Transport httpClient();

private:
    void finished(uint64_t lastSeq, const HttpResponse& r);

    EventJournal& journal_;
    std::string url_;
    Transport transport_;
    Tuning tuning_;
    uint64_t request_ = 0;
    int failures_ = 0;
    double now_ = 0;
    double nextAttempt_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace engine
