// Frame time with downloads in flight: eight computer-driven vehicles in arena 0, frames of
// 0.02 s paced at 60 Hz, first with no network, then with 20 slow downloads (1 byte each
// 50 ms from a local server in a child process, each replaced by a new one when it ends)
// running on the client's worker and delivered by HttpSystem each frame. Prints the median
// and the 99th percentile of the wall time per frame (the pacing sleep left out) for both.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "Median.h"
#include "content/ArenaSandbox.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/net/HttpClient.h"
#include "engine/net/HttpSystem.h"
#include "engine/store/Prefs.h"
#include "support/TestHttpServer.h"

using namespace engine;
using Clock = std::chrono::steady_clock;

namespace {

double p99(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[std::min(v.size() - 1, v.size() * 99 / 100)];
}

std::vector<double> run(int frames, const std::string& url, int* delivered) {
    Prefs::resetForTests();
    Runtime rt;
    rt.addSystem<HttpSystem>();
    ArenaSandbox::build(rt, {0, 8});
    rt.runFrames(10);
    auto sendOne = [&](auto& self) -> void {
        HttpRequest r;
        r.url = url;
        r.totalTimeoutMs = 60000;
        HttpClient::send(r, [&, self](const HttpResponse&) {
            ++*delivered;
            self(self); // keep 20 in flight
        });
    };
    if (!url.empty())
        for (int i = 0; i < 20; ++i) sendOne(sendOne);
    std::vector<double> ms;
    ms.reserve(frames);
    for (int i = 0; i < frames; ++i) {
        const auto t0 = Clock::now();
        rt.frame(0.02f);
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        // Paced like a 60 Hz display, so the downloads make progress while the frames run.
        std::this_thread::sleep_until(t0 + std::chrono::microseconds(16667));
    }
    HttpClient::shutdown();
    return ms;
}

} // namespace

int main(int argc, char** argv) {
    const int frames = argc > 1 ? std::atoi(argv[1]) : 900;
    Log::setStderrEnabled(false);
    // The server runs in a child process, so its threads don't share this one's scheduling.
    int toChild[2], fromChild[2];
    if (pipe(toChild) != 0 || pipe(fromChild) != 0) return 1;
    const pid_t child = fork();
    if (child == 0) {
        close(toChild[1]);
        close(fromChild[0]);
        support::TestHttpServer server;
        int port = server.start() ? server.port() : 0;
        server.routeTrickle("/slow", 20, 50); // a second a download
        if (write(fromChild[1], &port, sizeof port) != sizeof port) _exit(1);
        char c;
        while (read(toChild[0], &c, 1) > 0) {
        }
        server.stop();
        _exit(0);
    }
    close(toChild[0]);
    close(fromChild[1]);
    int port = 0;
    if (read(fromChild[0], &port, sizeof port) != sizeof port || port == 0) {
        std::fprintf(stderr, "no local server\n");
        return 1;
    }
    const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/slow";
    int delivered = 0;
    const auto none = run(frames, "", &delivered);
    const auto busy = run(frames, url, &delivered);
    close(toChild[1]);
    waitpid(child, nullptr, 0);
    std::printf("frames %d, 8 vehicles\n", frames);
    std::printf("no network:        median %.3f ms  p99 %.3f ms\n", median(none), p99(none));
    std::printf("20 slow downloads: median %.3f ms  p99 %.3f ms  (%d downloads finished meanwhile)\n", median(busy),
                p99(busy), delivered);
    std::printf("p99 difference: %+.3f ms\n", p99(busy) - p99(none));
    return 0;
}
