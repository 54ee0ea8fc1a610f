/*
 * Runs an HTTP server inside the test process, so tests can script replies and check what was
 * asked. One thread accepts connections and gives each to a worker, which reads the request,
 * records it, copies the matching route and sends the reply. Routes, records, open sockets and
 * workers are shared under one mutex. The waits for clients and timers are short and look at an
 * atomic stop flag, so a stop gets through even while clients are kept hanging.
 */
#include "support/TestHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>

namespace support {

namespace {

std::string lower(std::string s) {
    // Takes unsigned char because tolower is undefined for negative char values other than EOF.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

const char* reason(int status) {
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 307: return "Temporary Redirect";
    case 400: return "Bad Request";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

} // namespace

// A std::thread destroyed while joinable ends the program, so the threads are joined first.
TestHttpServer::~TestHttpServer() { stop(); }

bool TestHttpServer::start(int port) {
    if (running()) return true;
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    // Lets a restart bind the same port while connections from the earlier run linger in
    // TIME_WAIT.
    int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(port));
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 64) != 0) {
        ::close(fd);
        return false;
    }
    // With port 0 the kernel picks the port, so it is read back for port() and url().
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    listenFd_ = fd;
    // Cleared before the thread starts, or after an earlier stop the accept loop would end at
    // once.
    stopping_ = false;
    acceptThread_ = std::thread([this] { acceptLoop(); });
    return true;
}

void TestHttpServer::stop() {
    if (!running()) return;
    // The accept thread is joined first, so no socket or worker can be added behind the steps that
    // follow.
    stopping_ = true;
    if (acceptThread_.joinable()) acceptThread_.join();
    {
        std::lock_guard<std::mutex> lock(mu_);
        // Shutdown wakes workers blocked in a socket call; each worker still closes its own
        // socket.
        for (int fd : openFds_) ::shutdown(fd, SHUT_RDWR);
    }
    // Moved out so the joins run without the mutex: a worker takes it on its way out, and joining
    // while holding it would deadlock.
    std::vector<std::thread> workers;
    {
        std::lock_guard<std::mutex> lock(mu_);
        workers.swap(workers_);
    }
    for (auto& t : workers)
        if (t.joinable()) t.join();
    ::close(listenFd_);
    listenFd_ = -1;
}

std::string TestHttpServer::url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

void TestHttpServer::route(const std::string& path, Reply reply) {
    std::lock_guard<std::mutex> lock(mu_);
    Route r;
    r.reply = std::move(reply);
    // Registering a path again replaces its route; replies already under way keep their own copy.
    routes_[path] = std::move(r);
}

void TestHttpServer::route(const std::string& path, int status, std::string body, std::string contentType) {
    Reply r;
    r.status = status;
    r.body = std::move(body);
    r.headers.emplace_back("Content-Type", std::move(contentType));
    // Called without the lock, since the other overload takes the mutex and it isn't recursive.
    route(path, std::move(r));
}

void TestHttpServer::route(const std::string& path, Handler handler) {
    std::lock_guard<std::mutex> lock(mu_);
    Route r;
    r.kind = Kind::Handler;
    r.handler = std::move(handler);
    routes_[path] = std::move(r);
}

void TestHttpServer::routeGenerated(const std::string& path, size_t bytes, bool declareLength) {
    std::lock_guard<std::mutex> lock(mu_);
    Route r;
    r.kind = Kind::Generated;
    r.bytes = bytes;
    r.declareLength = declareLength;
    routes_[path] = std::move(r);
}

void TestHttpServer::routeTrickle(const std::string& path, size_t bytes, int msPerByte) {
    std::lock_guard<std::mutex> lock(mu_);
    Route r;
    r.kind = Kind::Trickle;
    r.bytes = bytes;
    r.msPerByte = msPerByte;
    routes_[path] = std::move(r);
}

void TestHttpServer::routeRedirect(const std::string& path, const std::string& location, int status) {
    Reply r;
    r.status = status;
    r.headers.emplace_back("Location", location);
    route(path, std::move(r));
}

void TestHttpServer::routeSilent(const std::string& path) {
    std::lock_guard<std::mutex> lock(mu_);
    Route r;
    r.kind = Kind::Silent;
    routes_[path] = std::move(r);
}

std::vector<TestHttpServer::Request> TestHttpServer::requests() const {
    std::lock_guard<std::mutex> lock(mu_);
    return requests_;
}

std::vector<std::string> TestHttpServer::bodies(const std::string& path) const {
    std::lock_guard<std::mutex> lock(mu_);
    std::vector<std::string> out;
    for (const auto& r : requests_)
        if (r.path == path) out.push_back(r.body);
    return out;
}

int TestHttpServer::hits(const std::string& path) const {
    std::lock_guard<std::mutex> lock(mu_);
    return static_cast<int>(std::count_if(requests_.begin(), requests_.end(), [&](const Request& r) { return r.path == path; }));
}

void TestHttpServer::acceptLoop() {
    while (!stopping_) {
        pollfd p{listenFd_, POLLIN, 0};
        // The 20 ms limit makes the loop look at the stop flag even when no client comes.
        if (::poll(&p, 1, 20) <= 0) continue;
        int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        ++connections_;
        std::lock_guard<std::mutex> lock(mu_);
        openFds_.push_back(fd);
        workers_.emplace_back([this, fd] { serve(fd); });
    }
}

// Sleeps in slices of at most 10 ms, so a wait of 1000 ms notices a stop after about one slice.
// False means the server is stopping.
bool TestHttpServer::sleepUnlessStopped(int ms) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < until) {
        if (stopping_) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min(ms, 10)));
    }
    return !stopping_;
}

bool TestHttpServer::sendAll(int fd, const char* data, size_t n) {
    while (n > 0) {
        if (stopping_) return false;
        pollfd p{fd, POLLOUT, 0};
        if (::poll(&p, 1, 20) <= 0) continue;
        // send may take fewer bytes than offered, so the loop moves on by k. MSG_NOSIGNAL turns a
        // client that hung up into an error return instead of a SIGPIPE, which by default kills
        // the process.
        const ssize_t k = ::send(fd, data, n, MSG_NOSIGNAL);
        if (k <= 0) return false;
        data += k;
        n -= static_cast<size_t>(k);
    }
    return true;
}

// A request cut short by a hang-up, an error or a stop is neither recorded nor answered; control
// falls through to the closing steps at the end.
void TestHttpServer::serve(int fd) {
    // Read the head, then the body by Content-Length.
    std::string in;
    size_t headEnd = std::string::npos;
    Request req;
    size_t want = 0;
    char buf[8192];
    auto readMore = [&]() -> bool {
        while (!stopping_) {
            pollfd p{fd, POLLIN, 0};
            const int r = ::poll(&p, 1, 20);
            if (r == 0) continue;
            if (r < 0) return false;
            const ssize_t k = ::recv(fd, buf, sizeof buf, 0);
            if (k <= 0) return false;
            in.append(buf, static_cast<size_t>(k));
            return true;
        }
        return false;
    };
    bool good = true;
    while (good && (headEnd = in.find("\r\n\r\n")) == std::string::npos) good = readMore();
    if (good) {
        const std::string head = in.substr(0, headEnd);
        size_t lineEnd = head.find("\r\n");
        const std::string first = head.substr(0, lineEnd);
        // For "GET /a?b=1 HTTP/1.1" the spaces are at 3 and 10, giving target "/a?b=1" and path
        // "/a".
        const size_t sp1 = first.find(' ');
        const size_t sp2 = first.find(' ', sp1 + 1);
        req.method = first.substr(0, sp1);
        req.target = sp1 == std::string::npos ? "" : first.substr(sp1 + 1, sp2 - sp1 - 1);
        req.path = req.target.substr(0, req.target.find('?'));
        size_t pos = lineEnd == std::string::npos ? head.size() : lineEnd + 2;
        while (pos < head.size()) {
            size_t e = head.find("\r\n", pos);
            if (e == std::string::npos) e = head.size();
            const std::string line = head.substr(pos, e - pos);
            const size_t colon = line.find(':');
            if (colon != std::string::npos) {
                std::string v = line.substr(colon + 1);
                v.erase(0, v.find_first_not_of(' '));
                // Lower-case keys let the lookup below match any spelling; a repeated header keeps
                // its last value.
                req.headers[lower(line.substr(0, colon))] = v;
            }
            pos = e + 2;
        }
        if (auto it = req.headers.find("content-length"); it != req.headers.end()) want = std::stoul(it->second);
        while (good && in.size() - (headEnd + 4) < want) good = readMore();
        // Bytes beyond the declared length are left out; without the header the body is empty.
        if (good) req.body = in.substr(headEnd + 4, want);
    }
    Route route;
    bool found = false;
    if (good) {
        std::lock_guard<std::mutex> lock(mu_);
        // Recorded before the reply goes out, so a client that has its answer can already find the
        // request in requests().
        requests_.push_back(req);
        if (auto it = routes_.find(req.path); it != routes_.end()) {
            // Copied so that handlers and slow sends run without the mutex; a handler may itself
            // call route() or requests().
            route = it->second;
            found = true;
        }
    }
    if (good) {
        Reply reply;
        if (!found) {
            reply.status = 404;
            reply.body = "not found";
        } else if (route.kind == Kind::Fixed) {
            reply = route.reply;
        } else if (route.kind == Kind::Handler) {
            reply = route.handler(req);
        }
        std::string head = "HTTP/1.1 " + std::to_string(reply.status) + " " + reason(reply.status) + "\r\n";
        for (const auto& [k, v] : reply.headers) head += k + ": " + v + "\r\n";
        head += "Connection: close\r\n";
        const bool streamed = found && (route.kind == Kind::Generated || route.kind == Kind::Trickle);
        if (found && route.kind == Kind::Silent) {
            // The head built above is not sent; the worker sits here until stop().
            while (sleepUnlessStopped(20)) {
            }
        } else if (streamed) {
            if (route.kind == Kind::Trickle || route.declareLength)
                head += "Content-Length: " + std::to_string(route.bytes) + "\r\n";
            head += "Content-Type: application/octet-stream\r\n\r\n";
            // HEAD leaves ok false, so neither loop below sends a body.
            bool ok = sendAll(fd, head.data(), head.size()) && req.method != "HEAD";
            if (route.kind == Kind::Generated) {
                const std::string chunk(64 * 1024, 'x');
                size_t left = route.bytes;
                // 150000 bytes go out as 65536, 65536 and 18928.
                while (ok && left > 0) {
                    const size_t n = std::min(left, chunk.size());
                    ok = sendAll(fd, chunk.data(), n);
                    left -= n;
                }
            } else {
                for (size_t i = 0; ok && i < route.bytes; ++i) {
                    // No pause follows the last byte: 3 bytes at 1000 ms take about 2 seconds.
                    ok = sendAll(fd, "x", 1) && (i + 1 == route.bytes || sleepUnlessStopped(route.msPerByte));
                }
            }
        } else {
            head += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n\r\n";
            if (req.method != "HEAD") head += reply.body;
            sendAll(fd, head.data(), head.size());
        }
    }
    ::shutdown(fd, SHUT_WR);
    // Removal and close happen under one lock, so stop() can't shut down a descriptor number the
    // system has already given to something else.
    std::lock_guard<std::mutex> lock(mu_);
    std::erase(openFds_, fd);
    ::close(fd);
}

} // namespace support
