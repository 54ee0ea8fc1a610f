// What an arena's hazards add to one physics step: the same sandbox match (8 AI cars,
// invulnerable, so the kill volume and the spider take nobody out of the count) on each arena
// with its hazards and with the hazards list emptied. Interleaved runs, median of 5.
//
//   hazards_bench              every arena, both sides
//   hazards_bench ARENA STEPS  one arena with its hazards only (for callgrind)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "content/ArenaSandbox.h"
#include "content/ContentLibrary.h"
#include "engine/core/Engine.h"
#include "engine/store/Prefs.h"

using namespace engine;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kWarmup = 100;
constexpr int kVehicles = 8;

double run(int arena, int steps) {
    Runtime rt;
    ArenaSandbox::build(rt, {arena, kVehicles, /*invulnerable=*/true});
    for (int i = 0; i < kWarmup; ++i) rt.frame(0.02f);
    auto t0 = Clock::now();
    for (int i = 0; i < steps; ++i) rt.frame(0.02f); // one fixed step per frame
    return std::chrono::duration<double, std::micro>(Clock::now() - t0).count() / steps;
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
    if (argc == 3) {
        std::printf("arena %d with hazards: %.1f us per step\n", std::atoi(argv[1]), run(std::atoi(argv[1]), std::atoi(argv[2])));
        return 0;
    }
    const int steps = 1500, runs = 5;
    std::printf("median of %d runs of %d steps, %d AI cars\n", runs, steps, kVehicles);
    std::printf("%-6s %16s %16s %12s\n", "arena", "hazards us/step", "without us/step", "difference");
    for (int arena = 0; arena < ArenaData::Count; ++arena) {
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
