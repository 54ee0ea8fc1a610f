// What an arena's hazards and props add to one physics step: the same sandbox match (8 AI
// cars, invulnerable, so the kill volume and the spider take nobody out of the count) on each
// arena three ways: bare (no hazards, no exploding drums), with its hazards, and with its
// hazards and every prop a level places (the arena's drums, a level's drum and its loose
// barrel with two tyres). Interleaved runs, median of 5.
//
//   hazards_bench              every arena, all three ways
//   hazards_bench ARENA        one arena, all three ways
//   hazards_bench ARENA STEPS [bare|hazards|props]
//                              one arena, one way (default props), for callgrind:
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
#include "content/LevelProps.h"
#include "engine/core/Engine.h"
#include "engine/store/Prefs.h"
#include "Median.h"

using namespace engine;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kWarmup = 100;
constexpr int kVehicles = 8;

enum class Way { Bare, Hazards, Props };
const char* kWayNames[] = {"bare", "hazards", "props"};

double run(int arena, int steps, Way way, bool instrument = false) {
    Runtime rt;
    ArenaSandbox::build(rt, {arena, kVehicles, /*invulnerable=*/true});
    if (way == Way::Props) {
        // Where Derby level 0 puts them; clear of every arena's hazards and starts.
        GameObject& level = rt.createObject("LevelProps");
        LevelProps::drum(level, "DrumBarrel", {-12, 8});
        LevelProps::woodBarrel(level, "WoodBarrel", {12, -8});
    }
    for (int i = 0; i < kWarmup; ++i) rt.frame(0.02f);
    if (instrument) CALLGRIND_START_INSTRUMENTATION;
    auto t0 = Clock::now();
    for (int i = 0; i < steps; ++i) rt.frame(0.02f); // one fixed step per frame
    const double us = std::chrono::duration<double, std::micro>(Clock::now() - t0).count() / steps;
    if (instrument) CALLGRIND_STOP_INSTRUMENTATION;
    return us;
}

} // namespace

int main(int argc, char** argv) {
    Log::setStderrEnabled(false);
    Prefs::resetForTests();
    const auto full = ContentLibrary::shared();
    auto hazardsOnly = std::make_shared<ContentLibrary>(*full);
    for (ArenaData& a : hazardsOnly->arenas)
        std::erase_if(a.props, [](const ArenaData::Prop& p) { return p.kind == "drum"; });
    auto bare = std::make_shared<ContentLibrary>(*hazardsOnly);
    for (ArenaData& a : bare->arenas) a.hazards = {};
    const std::shared_ptr<const ContentLibrary> content[] = {bare, hazardsOnly, full};
    if (argc >= 3) {
        Way way = Way::Props;
        for (int w = 0; w < 3; ++w)
            if (argc == 4 && std::strcmp(argv[3], kWayNames[w]) == 0) way = static_cast<Way>(w);
        ContentLibrary::use(content[static_cast<int>(way)]);
        std::printf("arena %d %s: %.1f us per step\n", std::atoi(argv[1]), kWayNames[static_cast<int>(way)],
                    run(std::atoi(argv[1]), std::atoi(argv[2]), way, true));
        return 0;
    }
    const int steps = 1500, runs = 5;
    std::printf("median of %d runs of %d steps, %d AI cars; us per step\n", runs, steps, kVehicles);
    std::printf("%-6s %10s %10s %10s %12s %12s\n", "arena", "bare", "hazards", "props", "hazards add", "props add");
    const int only = argc == 2 ? std::atoi(argv[1]) : -1;
    for (int arena = 0; arena < ArenaData::Count; ++arena) {
        if (only >= 0 && arena != only) continue;
        std::vector<double> t[3];
        for (int r = 0; r < runs; ++r)
            for (int w = 0; w < 3; ++w) {
                ContentLibrary::use(content[w]);
                t[w].push_back(run(arena, steps, static_cast<Way>(w)));
            }
        const double b = median(t[0]), h = median(t[1]), p = median(t[2]);
        std::printf("%-6d %10.1f %10.1f %10.1f %+11.1f %+11.1f\n", arena, b, h, p, h - b, p - h);
    }
    return 0;
}
