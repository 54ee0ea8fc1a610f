// A whole match headless: a 7-vehicle VS match (mode 3, level 0, seed 1, autopilot, through
// the application as `derby sim` runs it) and the 8-vehicle sandbox, 30 game seconds each.
// Prints game seconds per wall second, the median of 5 runs.
//
//   match_bench                  both, timed, 5 runs each
//   match_bench RUNS             both, RUNS runs each
//   match_bench callgrind vs|sandbox
//                                one run of one after an uncounted one, instrumented only
//                                while the match runs:
//     valgrind --tool=callgrind --instr-atstart=no build/default/bench/match_bench callgrind vs
//   (bench/callgrind_match.sh does that and prints instructions per game second)
#include <valgrind/callgrind.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <unistd.h>
#include <string>
#include <vector>

#include "app/Application.h"
#include "app/SimRunner.h"
#include "content/ArenaSandbox.h"
#include "engine/core/Engine.h"
#include "engine/store/Prefs.h"
#include "Median.h"

using namespace engine;
using Clock = std::chrono::steady_clock;

namespace {

constexpr double kGameSeconds = 30;

struct Run {
    double gameSeconds = 0;
    double wallSeconds = 0;
    std::string result; // the VS match's JSON line (outcome and hash)
};

// As `derby sim --mode 3 --level 0 --autopilot --seed 1 --limit 30` does, in a fresh data folder.
// The wall time covers SimRunner::run: the menu's frames, the scene load and the match.
Run runVs(bool instrument) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("derby-match-bench-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    Run out;
    {
        AppOptions opts;
        opts.dataDir = dir.string();
        opts.seed = 1;
        opts.logToStderr = false;
        Application app;
        std::string error;
        if (!app.init(opts, &error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            std::exit(1);
        }
        SimRunner::Options sim;
        sim.mode = 3;
        sim.level = 0;
        sim.autopilot = true;
        sim.limitSeconds = kGameSeconds;
        if (instrument) CALLGRIND_START_INSTRUMENTATION;
        auto t0 = Clock::now();
        SimRunner::Result r = SimRunner::run(app, sim);
        out.wallSeconds = std::chrono::duration<double>(Clock::now() - t0).count();
        if (instrument) CALLGRIND_STOP_INSTRUMENTATION;
        out.gameSeconds = r.gameSeconds;
        out.result = r.json;
    }
    fs::remove_all(dir);
    return out;
}

// Eight computer-driven vehicles in arena 0 (ArenaSandbox), frames of 0.02 s.
Run runSandbox(bool instrument) {
    Prefs::resetForTests();
    Run out;
    Runtime rt;
    ArenaSandbox::build(rt, {0, 8});
    const int frames = static_cast<int>(kGameSeconds / 0.02);
    if (instrument) CALLGRIND_START_INSTRUMENTATION;
    auto t0 = Clock::now();
    for (int i = 0; i < frames; ++i) rt.frame(0.02f);
    out.wallSeconds = std::chrono::duration<double>(Clock::now() - t0).count();
    if (instrument) CALLGRIND_STOP_INSTRUMENTATION;
    out.gameSeconds = Time::time();
    return out;
}

void timed(const char* name, Run (*fn)(bool), int runs) {
    std::vector<double> speeds;
    std::string result;
    double game = 0;
    for (int i = 0; i < runs; ++i) {
        Run r = fn(false);
        speeds.push_back(r.gameSeconds / r.wallSeconds);
        game = r.gameSeconds;
        if (i == 0) result = r.result;
        std::printf("  %-8s run %d: %6.2f game s in %6.3f wall s (%6.1f)\n", name, i + 1, r.gameSeconds, r.wallSeconds,
                    speeds.back());
    }
    auto [lo, hi] = std::minmax_element(speeds.begin(), speeds.end());
    std::printf("%s: %.0f game seconds per wall second (median of %d; %.0f to %.0f), %.1f game s a run\n", name,
                median(speeds), runs, *lo, *hi, game);
    if (!result.empty()) std::printf("%s result: %s\n", name, result.c_str());
}

} // namespace

int main(int argc, char** argv) {
    Log::setStderrEnabled(false);
    if (argc == 3 && std::strcmp(argv[1], "callgrind") == 0) {
        bool vs = std::strcmp(argv[2], "vs") == 0;
        // One run first, not counted, as the timed runs' median leaves out the first: the
        // process keeps built nav meshes, so the counted run measures the match itself.
        if (vs) runVs(false);
        else runSandbox(false);
        Run r = vs ? runVs(true) : runSandbox(true);
        std::printf("callgrind %s: %.2f game seconds instrumented\n", argv[2], r.gameSeconds);
        if (!r.result.empty()) std::printf("callgrind %s result: %s\n", argv[2], r.result.c_str());
        return 0;
    }
    int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    timed("vs", runVs, runs);
    timed("sandbox", runSandbox, runs);
    return 0;
}
