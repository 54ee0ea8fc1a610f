// The whole Derby campaign (levels 0 to 15) with the autopilot, headless, in one process:
// game seconds per wall second and peak memory.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "app/Application.h"
#include "app/SimRunner.h"

// Each level gets its own Application, and only SimRunner::run sits between the two clock reads,
// so setup is left out of the speed. The first argument replaces the last level: 3 plays levels 0
// to 3.
int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    const int last = argc > 1 ? std::atoi(argv[1]) : 15;
    const std::string dir = (fs::temp_directory_path() / "derby-campaign-bench").string();
    // Cleared once here and not between levels, so nothing from an earlier run of the bench is
    // carried in.
    fs::remove_all(dir);
    double gameSeconds = 0, wallSeconds = 0;
    int won = 0;
    for (int level = 0; level <= last; ++level) {
        AppOptions opts;
        opts.dataDir = dir;
        opts.seed = 1;
        opts.logToStderr = false;
        Application app;
        std::string error;
        if (!app.init(opts, &error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
        SimRunner::Options sim;
        sim.mode = 0;
        sim.level = level;
        sim.autopilot = true;
        sim.limitSeconds = 600;
        auto t0 = std::chrono::steady_clock::now();
        SimRunner::Result r = SimRunner::run(app, sim);
        double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        gameSeconds += r.gameSeconds;
        wallSeconds += wall;
        // The comparison adds 1 for a win and 0 for any other outcome.
        won += r.outcome == "won";
        std::printf("level %2d: %-5s %7.1f game s in %6.2f wall s (%6.0fx)\n", level, r.outcome.c_str(), r.gameSeconds,
                    wall, r.gameSeconds / wall);
    }
    struct rusage ru {};
    // ru_maxrss is the high-water mark of the whole process, in KiB on Linux, so dividing by 1024
    // gives MiB over all levels together.
    getrusage(RUSAGE_SELF, &ru);
    std::printf("campaign: %d/%d won, %.0f game s in %.1f wall s: %.0f game seconds per wall second; peak memory %.1f MiB\n",
                won, last + 1, gameSeconds, wallSeconds, gameSeconds / wallSeconds, ru.ru_maxrss / 1024.0);
    fs::remove_all(dir);
    return 0;
}
