// The nav mesh cache end to end: `derby sim` keeps the arena's built mesh in the user's cache
// folder, later runs read it back and play the same match, and a damaged or unwritable cache
// only costs a rebuild.
#include <algorithm>
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace {

struct SimRun {
    nlohmann::json result;
    std::string log; // the data folder's log file
};

// The search resumes one character after each hit, so overlapping matches count too: "aa" is found
// twice in "aaa".
int count(const std::string& text, const std::string& fragment) {
    int n = 0;
    for (size_t at = text.find(fragment); at != std::string::npos; at = text.find(fragment, at + 1)) ++n;
    return n;
}

// Plays one short match in a child process. Each run in a scratch folder needs its own index, so
// that a log covers a single run, while cacheHome is shared to carry the mesh over. The fixed seed
// and the autopilot make the results comparable.
SimRun sim(const std::string& cacheHome, const support::TempDir& scratch, int index) {
    const std::string data = scratch.file("data" + std::to_string(index));
    const std::string cmd = "XDG_CACHE_HOME='" + cacheHome + "' " + std::string(DERBY_BINARY) +
                            " sim --quiet --mode 3 --level 0 --seed 1 --autopilot --limit 5 --data-dir " + data;
    SimRun r;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    std::string out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    // The loop above has read to the end of the pipe, so the child cannot block on a full pipe
    // while pclose waits for it. The log is read after this, once its writer has exited.
    const int status = pclose(p);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << out;
    // With exceptions off, output that is not JSON becomes a discarded value, which the tests look
    // for with is_discarded.
    r.result = nlohmann::json::parse(out, nullptr, false);
    std::ifstream in(data + "/derby.log");
    r.log.assign(std::istreambuf_iterator<char>(in), {});
    return r;
}

std::vector<fs::path> meshFiles(const fs::path& folder) {
    std::vector<fs::path> files;
    std::error_code ec;
    // With the error code a missing folder gives an empty list instead of an exception. The order
    // of entries is unspecified, so a caller that indexes them must sort first.
    for (const auto& e : fs::directory_iterator(folder, ec)) files.push_back(e.path());
    return files;
}

TEST(NavMeshCacheSim, LaterRunsReadTheBuiltMeshAndPlayTheSameMatch) {
    support::TempDir scratch;
    const std::string home = scratch.file("cache");
    const fs::path folder = fs::path(home) / "derby" / "navmesh";

    const SimRun cold = sim(home, scratch, 0);
    ASSERT_FALSE(cold.result.is_discarded());
    EXPECT_EQ(count(cold.log, "Nav mesh for 'arena"), 1) << cold.log;
    EXPECT_EQ(count(cold.log, "Nav mesh for 'menu-intro'"), 1) << cold.log;
    // The arena's and the menu show's, no temporary left behind.
    std::vector<std::string> names;
    for (const auto& f : meshFiles(folder)) names.push_back(f.filename().string());
    std::sort(names.begin(), names.end());
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[1], "menu-intro.navmesh");
    // Sorting put the menu's file last, so names[0] is the arena's, the one cut in half below.
    const std::vector<fs::path> files{folder / names[0]};
    EXPECT_EQ(files[0].extension(), ".navmesh");

    const SimRun warm = sim(home, scratch, 1);
    EXPECT_EQ(count(warm.log, "Nav mesh for 'arena"), 0) << "read back, not built: " << warm.log;
    EXPECT_EQ(count(warm.log, "Nav mesh for 'menu-intro'"), 0) << "read back, not built: " << warm.log;
    EXPECT_EQ(warm.result.dump(), cold.result.dump()) << "the read mesh plays the same match";

    // Cut in half, as by a crash or a full disk: warned about, rebuilt, written whole again.
    const auto size = fs::file_size(files[0]);
    fs::resize_file(files[0], size / 2);
    const SimRun damaged = sim(home, scratch, 2);
    EXPECT_EQ(count(damaged.log, "damaged"), 1) << damaged.log;
    EXPECT_EQ(damaged.result.dump(), cold.result.dump());
    // The old length shows that a whole mesh replaced the half file; the next run must then read
    // it without a build or a warning.
    EXPECT_EQ(fs::file_size(files[0]), size);
    const SimRun again = sim(home, scratch, 3);
    EXPECT_EQ(count(again.log, "Nav mesh for 'arena"), 0) << again.log;
    EXPECT_EQ(count(again.log, "[warning]"), 0) << again.log;
}

TEST(NavMeshCacheSim, AnUnwritableCacheFolderOnlyCostsARebuild) {
    support::TempDir scratch;
    scratch.write("plain", "a file where the cache folder should be");
    // The cache home is a regular file, so no folder can be made beneath it, whatever rights the
    // user has.
    const SimRun run = sim(scratch.file("plain"), scratch, 0);
    ASSERT_FALSE(run.result.is_discarded());
    EXPECT_EQ(run.result["outcome"], "limit") << run.result.dump();
    EXPECT_EQ(count(run.log, "cannot be written"), 1) << run.log;
    EXPECT_EQ(count(run.log, "Nav mesh for 'arena"), 1) << run.log;
}

} // namespace
