// Per-frame cost of the runtime core: update hooks, waiting routines, tag searches.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>

#include "engine/core/Engine.h"

using namespace engine;

namespace {

// One float addition per update, so the measured time is nearly all the runtime's own cost of
// reaching the hook.
struct Spinner : Component {
    DERBY_COMPONENT(Spinner)
public:
    float angle = 0;
    void update() override { angle += Time::deltaTime(); }
};

struct Waiter : Component {
    DERBY_COMPONENT(Waiter)
public:
    // At 1/60 s a frame, 1e9 seconds would take 60 billion frames, so the routine stays suspended
    // for the whole measurement and only the cost of waiting is seen.
    Routine wait() { co_await waitSeconds(1e9f); }
};

void BM_UpdateHooks(benchmark::State& state) {
    Log::setStderrEnabled(false);
    Runtime rt;
    for (int i = 0; i < state.range(0); ++i) GameObject::create("o").addComponent<Spinner>();
    // Two frames outside the timed loop keep first-frame work, such as starting the components,
    // out of the result.
    rt.runFrames(2);
    for (auto _ : state) rt.frame(1.0f / 60.0f);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_UpdateHooks)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_WaitingRoutines(benchmark::State& state) {
    Log::setStderrEnabled(false);
    Runtime rt;
    for (int i = 0; i < state.range(0); ++i) {
        auto& w = GameObject::create("o").addComponent<Waiter>();
        w.startRoutine(w.wait());
    }
    rt.runFrames(2);
    for (auto _ : state) rt.frame(1.0f / 60.0f);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_WaitingRoutines)->Arg(10000)->Unit(benchmark::kMicrosecond);

// 10,000 components that cannot start yet (disabled, or on an inactive object) and one
// frame with no hooks: waiting for a start should cost nothing per frame.
void BM_WaitingStarts(benchmark::State& state) {
    Log::setStderrEnabled(false);
    Runtime rt;
    for (int i = 0; i < state.range(0); ++i) {
        GameObject& o = GameObject::create("o");
        // Odd objects are made inactive before they get their component, even ones have the
        // component disabled after it is added. With 10,000 that gives 5,000 of each kind.
        if (i % 2) o.setActive(false);
        auto& c = o.addComponent<Spinner>();
        if (i % 2 == 0) c.setEnabled(false);
    }
    rt.runFrames(2);
    for (auto _ : state) rt.frame(1.0f / 60.0f);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_WaitingStarts)->Arg(10000)->Unit(benchmark::kMicrosecond);

// 10 tagged objects among N others; the cost should not follow N.
void BM_TagSearch(benchmark::State& state) {
    Log::setStderrEnabled(false);
    Runtime rt;
    int others = static_cast<int>(state.range(0));
    // Neither tag matches the search, so the others add only bulk; half of them share a real tag.
    for (int i = 0; i < others; ++i) GameObject::create("o").setTag(i % 2 ? "Fence" : "Untagged");
    for (int i = 0; i < 10; ++i) GameObject::create("e").setTag("Enemy");
    int64_t found = 0;
    for (auto _ : state) {
        auto v = rt.findAllWithTag("Enemy");
        found += static_cast<int64_t>(v.size());
        benchmark::DoNotOptimize(v.data());
    }
    // Every search must return exactly the 10 enemies, so 1,000 iterations must sum to 10,000. A
    // wrong count is reported as an error instead of a time.
    if (found != 10 * state.iterations()) state.SkipWithError("wrong match count");
}
BENCHMARK(BM_TagSearch)->Arg(1000)->Arg(100000)->Unit(benchmark::kNanosecond);

// Prints the usual console table and also keeps each time by benchmark name, so main can work out
// ratios and per-object costs after the runs.
class Recorder : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> ns;
    void ReportRuns(const std::vector<Run>& runs) override {
        // Only plain iteration runs are kept, not aggregates. The adjusted time is per iteration
        // in the benchmark's own unit, so 250 us is stored as 250,000 ns; a repeated name
        // overwrites the earlier value.
        for (auto& r : runs)
            if (r.run_type == Run::RT_Iteration && r.iterations > 0)
                ns[r.benchmark_name()] = r.GetAdjustedRealTime() * (r.time_unit == benchmark::kMicrosecond ? 1000.0 : 1.0);
        ConsoleReporter::ReportRuns(runs);
    }
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    Recorder rec;
    benchmark::RunSpecifiedBenchmarks(&rec);
    // The keys are the function name and its argument, so they must follow the BENCHMARK lines. A
    // command-line filter can leave some out, hence the checks against end().
    auto a = rec.ns.find("BM_TagSearch/1000"), b = rec.ns.find("BM_TagSearch/100000");
    if (a != rec.ns.end() && b != rec.ns.end() && a->second > 0)
        std::printf("tag search, 100000 others vs 1000 others: %.2fx the time\n", b->second / a->second);
    auto u = rec.ns.find("BM_UpdateHooks/10000");
    // The divisor repeats the Arg(10000) of the registration and must change with it: 250,000 ns
    // per frame is 25 ns per object.
    if (u != rec.ns.end()) std::printf("update hooks: %.1f ns per object per frame\n", u->second / 10000.0);
    auto w = rec.ns.find("BM_WaitingRoutines/10000");
    if (w != rec.ns.end()) std::printf("waiting routines: %.1f ns per routine per frame\n", w->second / 10000.0);
    auto p = rec.ns.find("BM_WaitingStarts/10000");
    if (p != rec.ns.end()) std::printf("components waiting to start: %.2f ns per component per frame\n", p->second / 10000.0);
    benchmark::Shutdown();
    return 0;
}
