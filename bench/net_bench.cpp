// Frame time with downloads in flight: eight computer-driven vehicles in arena 0, frames of
// 0.02 s paced at 60 Hz, first with no network, then with 20 slow downloads (1 byte each
// 50 ms from a local server, each one replaced by a new one when it ends) running on the
// client's worker and delivered by HttpSystem each frame. Prints the median and the 99th
// percentile of the wall time per frame (the pacing sleep left out) for both.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>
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

std::vector<double> run(int frames, support::TestHttpServer* server, int* delivered) {
    Prefs::resetForTests();
    Runtime rt;
    rt.addSystem<HttpSystem>();
    ArenaSandbox::build(rt, {0, 8});
    rt.runFrames(10);
    auto sendOne = [&](auto& self) -> void {
        HttpRequest r;
        r.url = server->url("/slow");
        r.totalTimeoutMs = 60000;
        HttpClient::send(r, [&, self](const HttpResponse&) {
            ++*delivered;
            self(self); // keep 20 in flight
        });
    };
    if (server)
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
    support::TestHttpServer server;
    if (!server.start()) {
        std::fprintf(stderr, "no local server\n");
        return 1;
    }
    server.routeTrickle("/slow", 20, 50); // a second a download
    int delivered = 0;
    const auto none = run(frames, nullptr, &delivered);
    const auto busy = run(frames, &server, &delivered);
    server.stop();
    std::printf("frames %d, 8 vehicles\n", frames);
    std::printf("no network:        median %.3f ms  p99 %.3f ms\n", median(none), p99(none));
    std::printf("20 slow downloads: median %.3f ms  p99 %.3f ms  (%d downloads finished meanwhile)\n", median(busy),
                p99(busy), delivered);
    std::printf("p99 difference: %+.3f ms\n", p99(busy) - p99(none));
    return 0;
}
