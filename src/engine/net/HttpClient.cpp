/*
 * Carries requests from callers to one curl worker and back through the queues of a single State.
 * send() registers the callback and queues a Job, run() turns it into a curl transfer, finish()
 * files the response in done, and deliver() takes it out and runs the callback. The callbacks map
 * decides what is still wanted: cancel() and shutdown() erase from it, and a result whose id is
 * gone is dropped. State::mu guards the queues; transfers and callbacks run outside it.
 */
#include "engine/net/HttpClient.h"

#include "engine/net/internal/CurlLibrary.h"

#include <algorithm>
#include <cctype>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace engine {

namespace {

using Clock = std::chrono::steady_clock;

// Only called once send() has found the library.
const CurlLibrary& curl() { return *CurlLibrary::get(); }

// One request on its way through the worker. curl holds its raw address (CURLOPT_PRIVATE and
// CURLOPT_WRITEDATA), so it lives behind a unique_ptr and must stay at one place in memory while
// its transfer exists.
struct Job {
    uint64_t id = 0;
    HttpRequest request;
    HttpResponse response;
    // Set by onBody() so that describe() can tell its own abort from other write errors.
    bool overCap = false;
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    Clock::time_point started;
};

struct Finished {
    uint64_t id;
    HttpResponse response;
};

// One worker thread drives a curl multi handle; the main thread only touches the queues.
struct State {
    std::mutex mu;
    std::condition_variable wake; // the worker waits here when it has nothing in flight
    std::deque<std::unique_ptr<Job>> incoming;
    // May hold ids whose transfer has already ended; run() skips those.
    std::vector<uint64_t> cancelled; // ids the worker must drop from its transfers
    std::vector<Finished> done;
    std::map<uint64_t, HttpClient::Callback> callbacks; // sent, not yet delivered
    uint64_t nextId = 1;
    std::thread worker;
    bool stop = false;
    CURLM* multi = nullptr; // for curl_multi_wakeup from other threads

    // A process that ends without shutdown() (an early exit, a test) must not end with a
    // running thread: that terminates the process.
    ~State() {
        CURLM* m = nullptr;
        {
            std::lock_guard<std::mutex> lock(mu);
            stop = true;
            m = multi;
        }
        // A non-null multi means a worker was started, so the library is loaded and curl() may be
        // used.
        if (m) curl().multi_wakeup(m);
        wake.notify_one();
        if (worker.joinable()) worker.join();
    }
};

// Built on first use and destroyed at process exit, where ~State joins the worker.
State& state() {
    static State s;
    return s;
}

bool schemeAllowed(const std::string& url) {
    auto lower = [](const std::string& s) {
        std::string r = s;
        std::transform(r.begin(), r.end(), r.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        return r;
    };
    const std::string u = lower(url.substr(0, 8));
    return u.rfind("http://", 0) == 0 || u.rfind("https://", 0) == 0;
}

size_t onBody(char* data, size_t size, size_t count, void* user) {
    auto* job = static_cast<Job*>(user);
    const size_t n = size * count;
    // Checked before appending, so the body never exceeds the cap. With a cap of 10 and 8 bytes
    // held, 2 more are taken, while 3 more abort the transfer.
    if (job->response.body.size() + n > job->request.maxBytes) {
        job->overCap = true;
        return CURL_WRITEFUNC_ERROR; // aborts the transfer: the body is never held whole
    }
    job->response.body.append(data, n);
    return n;
}

CURL* makeEasy(Job& job) {
    CURL* e = curl().easy_init();
    if (!e) return nullptr;
    const HttpRequest& r = job.request;
    curl().easy_setopt(e, CURLOPT_URL, r.url.c_str());
    curl().easy_setopt(e, CURLOPT_PRIVATE, &job);
    // Keeps curl from using signals for its timeouts, which does not suit a process with several
    // threads.
    curl().easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl().easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    // Redirects are limited separately, because send() checks only the scheme of the first
    // address.
    curl().easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl().easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl().easy_setopt(e, CURLOPT_MAXREDIRS, 3L);
    curl().easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl().easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    // To curl 0 means its own default connect timeout, and for the total time no limit at all, so
    // zero or negative values become 1 ms.
    curl().easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, std::max(1L, r.connectTimeoutMs));
    curl().easy_setopt(e, CURLOPT_TIMEOUT_MS, std::max(1L, r.totalTimeoutMs));
    curl().easy_setopt(e, CURLOPT_WRITEFUNCTION, onBody);
    curl().easy_setopt(e, CURLOPT_WRITEDATA, &job);
    // A declared length over the cap is refused before any of the body comes (not for HEAD,
    // whose reply declares the length of a body it never sends).
    if (r.method != "HEAD") curl().easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(r.maxBytes));
    curl().easy_setopt(e, CURLOPT_USERAGENT, "derby");
    if (r.method == "POST") {
        curl().easy_setopt(e, CURLOPT_POST, 1L);
        // The explicit size lets a body with zero bytes in it go out whole.
        curl().easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(r.body.size()));
        // curl keeps this pointer without copying the data, so request.body must stay untouched
        // until release().
        curl().easy_setopt(e, CURLOPT_POSTFIELDS, r.body.data());
    } else if (r.method == "HEAD") {
        curl().easy_setopt(e, CURLOPT_NOBODY, 1L);
    } else {
        curl().easy_setopt(e, CURLOPT_HTTPGET, 1L);
    }
    for (const auto& [k, v] : r.headers) job.headers = curl().slist_append(job.headers, (k + ": " + v).c_str());
    // curl adds "Expect: 100-continue" to larger POSTs; a plain server never answers it.
    job.headers = curl().slist_append(job.headers, "Expect:");
    // curl does not copy the list either; the Job owns it and release() frees it after the handle.
    curl().easy_setopt(e, CURLOPT_HTTPHEADER, job.headers);
    return e;
}

std::string describe(CURLcode code, const Job& job) {
    // Tested first because an abort from onBody() reaches here as a plain write error. The other
    // size case is a declared length over the cap.
    if (job.overCap || code == CURLE_FILESIZE_EXCEEDED) return HttpClient::TooLarge;
    switch (code) {
    case CURLE_OPERATION_TIMEDOUT: return HttpClient::Timeout;
    case CURLE_UNSUPPORTED_PROTOCOL: return HttpClient::RefusedScheme;
    case CURLE_TOO_MANY_REDIRECTS: return HttpClient::TooManyRedirects;
    case CURLE_PEER_FAILED_VERIFICATION: return HttpClient::Untrusted;
    case CURLE_COULDNT_CONNECT: return "connect failed";
    case CURLE_COULDNT_RESOLVE_HOST: return "host not found";
    default: return curl().easy_strerror(code);
    }
}

// Runs on the worker and takes s.mu itself, so the caller must not hold it. A response whose
// callback was erased meanwhile is dropped with the job.
void finish(State& s, std::unique_ptr<Job> job) {
    job->response.elapsedMs = static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - job->started).count());
    std::lock_guard<std::mutex> lock(s.mu);
    if (s.callbacks.count(job->id)) s.done.push_back({job->id, std::move(job->response)});
}

// The handle must leave the multi handle before it is cleaned up, and the headers go last because
// the handle refers to them.
void release(CURLM* multi, Job& job) {
    if (job.easy) {
        curl().multi_remove_handle(multi, job.easy);
        curl().easy_cleanup(job.easy);
        job.easy = nullptr;
    }
    curl().slist_free_all(job.headers);
    job.headers = nullptr;
}

// The worker's loop: take new and cancelled ids under the lock, apply them, advance the transfers,
// collect the finished ones, then wait. The active map belongs to this thread alone, so it needs
// no lock.
void run(State& s, CURLM* multi) {
    std::map<uint64_t, std::unique_ptr<Job>> active;
    for (;;) {
        std::deque<std::unique_ptr<Job>> fresh;
        std::vector<uint64_t> drop;
        {
            std::unique_lock<std::mutex> lock(s.mu);
            // With transfers under way the wait is left to multi_poll at the end of the loop,
            // since sleeping here would stall them.
            if (active.empty())
                s.wake.wait(lock, [&] { return s.stop || !s.incoming.empty(); });
            if (s.stop) break;
            // Swapping empties the shared queues at once, so send() and cancel() do not wait for
            // network work.
            fresh.swap(s.incoming);
            drop.swap(s.cancelled);
        }
        for (uint64_t id : drop) {
            auto it = active.find(id);
            // The transfer finished before the cancel was seen.
            if (it == active.end()) continue;
            release(multi, *it->second);
            active.erase(it);
        }
        for (auto& job : fresh) {
            job->started = Clock::now();
            job->easy = makeEasy(*job);
            if (!job->easy) {
                job->response.error = "no transfer handle";
                finish(s, std::move(job));
                continue;
            }
            curl().multi_add_handle(multi, job->easy);
            active.emplace(job->id, std::move(job));
        }
        int running = 0;
        // Does what can be done now without blocking; finished transfers show up as messages
        // below.
        curl().multi_perform(multi, &running);
        int left = 0;
        while (CURLMsg* msg = curl().multi_info_read(multi, &left)) {
            if (msg->msg != CURLMSG_DONE) continue;
            Job* raw = nullptr;
            curl().easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &raw);
            // Copied now, because the message does not survive removing the handle in release().
            const CURLcode code = msg->data.result;
            auto it = active.find(raw->id);
            if (it == active.end()) continue;
            std::unique_ptr<Job> job = std::move(it->second);
            active.erase(it);
            HttpResponse& r = job->response;
            // Read for failed transfers too: a body over the cap can leave status 200 with ok
            // false.
            curl().easy_getinfo(job->easy, CURLINFO_RESPONSE_CODE, &r.status);
            char* ct = nullptr;
            // The text belongs to the handle, so it is copied before release(); the effective url
            // below likewise.
            if (curl().easy_getinfo(job->easy, CURLINFO_CONTENT_TYPE, &ct) == CURLE_OK && ct) r.contentType = ct;
            char* eff = nullptr;
            if (curl().easy_getinfo(job->easy, CURLINFO_EFFECTIVE_URL, &eff) == CURLE_OK && eff) r.finalUrl = eff;
            if (code == CURLE_OK) {
                r.ok = true;
            } else {
                r.ok = false;
                r.error = describe(code, *job);
                // A failed transfer may have left part of a body; callers get none of it.
                r.body.clear();
                r.body.shrink_to_fit();
            }
            release(multi, *job);
            finish(s, std::move(job));
        }
        // Waits at most 100 ms for network activity; multi_wakeup from poke() or a stop ends the
        // wait early.
        if (!active.empty()) curl().multi_poll(multi, nullptr, 0, 100, nullptr);
    }
    // Transfers still running at a stop are released without a result. This needs multi alive, so
    // shutdown() cleans it up only after the join.
    for (auto& [id, job] : active) release(multi, *job);
}

// Call with s.mu held. A joinable worker is taken as running; after shutdown() a new thread and a
// new multi handle are made.
void ensureWorker(State& s) {
    if (s.worker.joinable()) return;
    s.stop = false;
    s.multi = curl().multi_init();
    CURLM* multi = s.multi;
    s.worker = std::thread([&s, multi] { run(s, multi); });
}

// The worker may be in either of two waits, on the condition variable when idle or in multi_poll
// when busy, so both are signalled.
void poke(State& s) {
    s.wake.notify_one();
    if (s.multi) curl().multi_wakeup(s.multi);
}

} // namespace

uint64_t HttpClient::send(HttpRequest request, Callback done) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mu);
    const uint64_t id = s.nextId++;
    // Registered before the checks, so a refusal travels through done like any result and its
    // callback runs from deliver(), never inside send().
    s.callbacks.emplace(id, std::move(done));
    if (!schemeAllowed(request.url)) {
        // Refused here, before any connection is tried.
        HttpResponse r;
        r.error = RefusedScheme;
        s.done.push_back({id, std::move(r)});
        return id;
    }
    if (request.method != "GET" && request.method != "POST" && request.method != "HEAD") {
        HttpResponse r;
        r.error = "refused method";
        s.done.push_back({id, std::move(r)});
        return id;
    }
    if (std::string why; !CurlLibrary::get(&why)) {
        HttpResponse r;
        r.error = why;
        s.done.push_back({id, std::move(r)});
        return id;
    }
    auto job = std::make_unique<Job>();
    job->id = id;
    job->request = std::move(request);
    s.incoming.push_back(std::move(job));
    ensureWorker(s);
    poke(s);
    return id;
}

// The request may be finished, queued or with the worker, so each place is cleared in turn. An
// unknown, delivered or already cancelled id has no callback and returns at once.
void HttpClient::cancel(uint64_t id) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mu);
    if (!s.callbacks.erase(id)) return;
    std::erase_if(s.done, [id](const Finished& f) { return f.id == id; });
    auto queued = std::find_if(s.incoming.begin(), s.incoming.end(), [id](const auto& j) { return j->id == id; });
    if (queued != s.incoming.end()) {
        s.incoming.erase(queued);
        return;
    }
    // The worker may own the transfer, and only it may touch the handle, so it is asked to drop
    // it.
    s.cancelled.push_back(id);
    poke(s);
}

int HttpClient::pending() {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mu);
    return static_cast<int>(s.callbacks.size());
}

bool HttpClient::isPending(uint64_t id) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mu);
    return s.callbacks.count(id) > 0;
}

void HttpClient::deliver() {
    State& s = state();
    std::vector<std::pair<Callback, HttpResponse>> now;
    {
        std::lock_guard<std::mutex> lock(s.mu);
        for (auto& f : s.done) {
            auto it = s.callbacks.find(f.id);
            if (it == s.callbacks.end()) continue;
            now.emplace_back(std::move(it->second), std::move(f.response));
            // Erased before the callback runs, so isPending() is already false for this id inside
            // it.
            s.callbacks.erase(it);
        }
        s.done.clear();
    }
    // Outside the lock: a callback may send or cancel.
    for (auto& [cb, r] : now)
        if (cb) cb(r);
}

void HttpClient::shutdown() {
    State& s = state();
    std::thread worker;
    CURLM* multi = nullptr;
    {
        std::lock_guard<std::mutex> lock(s.mu);
        s.stop = true;
        s.incoming.clear();
        s.cancelled.clear();
        s.done.clear();
        s.callbacks.clear();
        worker = std::move(s.worker);
        multi = s.multi;
    }
    // Both waits are ended, as the worker may be in either.
    if (multi) curl().multi_wakeup(multi);
    s.wake.notify_one();
    // Joined without the lock, because the worker needs s.mu to see stop and to file a last
    // result.
    if (worker.joinable()) worker.join();
    std::lock_guard<std::mutex> lock(s.mu);
    if (multi) curl().multi_cleanup(multi);
    if (s.multi == multi) s.multi = nullptr;
    if (!s.worker.joinable()) s.stop = false;
}

} // namespace engine
