// What an arena's hazards add to one physics step: the same sandbox match (8 AI cars,
// invulnerable, so the kill volume and the spider take nobody out of the count) on each arena
// with its hazards and with the hazards list emptied. Interleaved runs, median of 5.
//
//   hazards_bench              every arena, both sides
//   hazards_bench ARENA        one arena, both sides
//   hazards_bench ARENA STEPS [without]
//                              one arena, one side, for callgrind:
//                              valgrind --tool=callgrind --instr-atstart=no ...
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <cstring>
#include <vector>

#include <valgrind/callgrind.h>

#include "content/ArenaSandbox.h"
#include "content/ContentLibrary.h"
#include "engine/core/Engine.h"
#include "engine/store/Prefs.h"

using namespace engine;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kWarmup = 100;
constexpr int kVehicles = 8;

double run(int arena, int steps, bool instrument = false) {
    Runtime rt;
    ArenaSandbox::build(rt, {arena, kVehicles, /*invulnerable=*/true});
    for (int i = 0; i < kWarmup; ++i) rt.frame(0.02f);
    if (instrument) CALLGRIND_START_INSTRUMENTATION;
    auto t0 = Clock::now();
    for (int i = 0; i < steps; ++i) rt.frame(0.02f); // one fixed step per frame
    const double us = std::chrono::duration<double, std::micro>(Clock::now() - t0).count() / steps;
    if (instrument) CALLGRIND_STOP_INSTRUMENTATION;
    return us;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    Log::setStderrEnabled(false);
    Prefs::resetForTests();
    const auto with = ContentLibrary::shared();
    auto without = std::make_shared<ContentLibrary>(*with);
    for (ArenaData& a : without->arenas) a.hazards = {};
    if (argc >= 3) {
        const bool bare = argc == 4 && std::strcmp(argv[3], "without") == 0;
        if (bare) ContentLibrary::use(without);
        std::printf("arena %d %s hazards: %.1f us per step\n", std::atoi(argv[1]), bare ? "without" : "with",
                    run(std::atoi(argv[1]), std::atoi(argv[2]), true));
        return 0;
    }
    const int steps = 1500, runs = 5;
    std::printf("median of %d runs of %d steps, %d AI cars\n", runs, steps, kVehicles);
    std::printf("%-6s %16s %16s %12s\n", "arena", "hazards us/step", "without us/step", "difference");
    const int only = argc == 2 ? std::atoi(argv[1]) : -1;
    for (int arena = 0; arena < ArenaData::Count; ++arena) {
        if (only >= 0 && arena != only) continue;
        std::vector<double> a, b;
        for (int r = 0; r < runs; ++r) {
            ContentLibrary::use(without);
            b.push_back(run(arena, steps));
            ContentLibrary::use(with);
            a.push_back(run(arena, steps));
        }
        const double h = median(a), n = median(b);
        std::printf("%-6d %16.1f %16.1f %+11.1f (%+.0f%%)\n", arena, h, n, h - n, 100.0 * (h - n) / n);
    }
    return 0;
}
