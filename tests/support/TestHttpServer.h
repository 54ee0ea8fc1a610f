#pragma once
#include <atomic>
#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace support {

// A small HTTP/1.1 server on 127.0.0.1 for tests, one thread per connection, every connection
// closed after its reply. Routes match the path exactly (the query is ignored); an unknown
// path gets 404. Each request is recorded. Works without any library beyond POSIX sockets.
class TestHttpServer {
public:
    struct Request {
        std::string method;
        std::string path;   // without the query
        std::string target; // as sent, with the query
        std::map<std::string, std::string> headers; // names in lower case
        std::string body;
    };
    struct Reply {
        int status = 200;
        std::vector<std::pair<std::string, std::string>> headers;
        std::string body;
    };
    using Handler = std::function<Reply(const Request&)>;

    TestHttpServer() = default;
    ~TestHttpServer();
    TestHttpServer(const TestHttpServer&) = delete;
    TestHttpServer& operator=(const TestHttpServer&) = delete;

    // Listens on a free port (0) or the given one (to restart on the same address); false if
    // the port can't be had. Routes and records survive a stop and a start.
    bool start(int port = 0);
    void stop(); // closes every connection, also the ones kept waiting; joins all threads
    bool running() const { return listenFd_ >= 0; }
    int port() const { return port_; }
    std::string url(const std::string& path = "/") const; // http://127.0.0.1:<port><path>

    // A fixed reply.
    void route(const std::string& path, Reply reply);
    void route(const std::string& path, int status, std::string body, std::string contentType = "text/plain");
    // A reply made per request (e.g. one that counts, or answers POSTs).
    void route(const std::string& path, Handler handler);
    // A body of `bytes` bytes made while it is sent, never held whole (Content-Length set
    // unless `declareLength` is false, then the length is only known at the close).
    void routeGenerated(const std::string& path, size_t bytes, bool declareLength = true);
    // `bytes` bytes, one every `msPerByte` milliseconds.
    void routeTrickle(const std::string& path, size_t bytes, int msPerByte = 1000);
    void routeRedirect(const std::string& path, const std::string& location, int status = 302);
    // Reads the request and never answers (until stop).
    void routeSilent(const std::string& path);

    std::vector<Request> requests() const;                   // every request, in order
    std::vector<std::string> bodies(const std::string& path) const; // bodies sent to path
    int hits(const std::string& path) const;
    int connections() const { return connections_.load(); } // accepted so far

private:
    enum class Kind { Fixed, Handler, Generated, Trickle, Silent };
    struct Route {
        Kind kind = Kind::Fixed;
        Reply reply;
        Handler handler;
        size_t bytes = 0;
        bool declareLength = true;
        int msPerByte = 0;
    };

    void acceptLoop();
    void serve(int fd);
    bool sendAll(int fd, const char* data, size_t n);
    bool sleepUnlessStopped(int ms);

    mutable std::mutex mu_;
    std::map<std::string, Route> routes_;
    std::vector<Request> requests_;
    std::vector<int> openFds_;
    std::vector<std::thread> workers_;
    std::thread acceptThread_;
    std::atomic<bool> stopping_{false};
    std::atomic<int> connections_{0};
    int listenFd_ = -1;
    int port_ = 0;
};

} // namespace support
