// Finding the content folder, and the game refusing bad content before it starts: an installed
// or moved build finds its data beside the executable; --content-dir points at a copy; a bad
// file ends the start with its message and exit 3, never an abort.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "content/ContentDir.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;
using support::TempDir;

namespace {

std::string sourceData() { return fs::path(DERBY_DATA_DIR).lexically_normal().string(); }

void copyContent(const fs::path& to) {
    fs::create_directories(to.parent_path());
    fs::copy(DERBY_DATA_DIR, to, fs::copy_options::recursive);
}

std::string slurp(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

struct Outcome {
    int code = -1;
    std::string out, err;
};

// Runs a shell command line with stdout and stderr kept apart.
Outcome run(const std::string& cmd, const TempDir& tmp) {
    const fs::path out = tmp.path / "stdout", err = tmp.path / "stderr";
    int status = std::system((cmd + " >" + out.string() + " 2>" + err.string()).c_str());
    Outcome r;
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = slurp(out);
    r.err = slurp(err);
    return r;
}

TEST(ContentDirTest, TheInstalledFolderIsFoundFromTheExecutable) {
    struct Case {
        const char* what;
        bool share, beside; // content at <prefix>/share/derby/data, at <prefix>/bin/data
        const char* expected; // "share", "beside" or "source"
    };
    const Case cases[] = {
        {"installed layout", true, false, "share"},
        {"data beside the binary", false, true, "beside"},
        {"both: the installed layout first", true, true, "share"},
        {"neither: the source tree of a build tree", false, false, "source"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir tmp;
        const fs::path share = tmp.path / "prefix/share/derby/data", beside = tmp.path / "prefix/bin/data";
        if (c.share) copyContent(share);
        if (c.beside) copyContent(beside);
        // The executable need not exist: only its folder counts.
        std::string error;
        std::string dir = ContentDir::resolve("", (tmp.path / "prefix/bin/derby").string(), &error);
        const std::string expected = std::string(c.expected) == "share"    ? share.string()
                                     : std::string(c.expected) == "beside" ? beside.string()
                                                                           : sourceData();
        EXPECT_EQ(dir, expected) << error;
    }
}

TEST(ContentDirTest, AGivenFolderMustHoldTheContent) {
    TempDir tmp;
    copyContent(tmp.path / "good");
    copyContent(tmp.path / "partial");
    fs::remove(tmp.path / "partial/levels/vs.json");
    std::ofstream(tmp.path / "file") << "x";
    struct Case {
        std::string dir;
        std::string error; // empty: accepted
    };
    const Case cases[] = {
        {(tmp.path / "good").string(), ""},
        {(tmp.path / "partial").string(), "content folder \"" + (tmp.path / "partial").string() + "\" has no levels/vs.json"},
        {(tmp.path / "missing").string(), "content folder \"" + (tmp.path / "missing").string() + "\" does not exist"},
        {(tmp.path / "file").string(), "content folder \"" + (tmp.path / "file").string() + "\" is not a folder"},
    };
    for (const Case& c : cases) {
        std::string error;
        // A given folder is never swapped for a default one.
        std::string dir = ContentDir::resolve(c.dir, "/usr/bin/derby", &error);
        if (c.error.empty()) {
            EXPECT_EQ(dir, c.dir) << error;
        } else {
            EXPECT_EQ(dir, "");
            EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
        }
    }
}

// Every command reads the content first: a refused file exits 3 with its message before the
// data folder is made, and never aborts.
TEST(ContentDirTest, BadContentEndsEveryCommandWithExit3) {
    TempDir tmp;
    const fs::path content = tmp.path / "bad";
    copyContent(content);
    nlohmann::json levels = nlohmann::json::parse(slurp(content / "levels/derby.json"));
    levels["levels"][3]["opponents"][0]["position"] = {1e39, 0};
    std::ofstream(content / "levels/derby.json") << levels.dump();
    std::ofstream(tmp.path / "one.derby") << "start\nframes 1\n";
    const std::string bin = DERBY_BINARY;
    const std::string common = " --content-dir " + content.string() + " --data-dir " + (tmp.path / "data").string();
    for (const std::string& cmd : {bin + " sim --mode 0 --level 3" + common, bin + " script " + (tmp.path / "one.derby").string() + common,
                                   bin + " play --headless" + common}) {
        SCOPED_TRACE(cmd);
        Outcome r = run(cmd, tmp);
        EXPECT_EQ(r.code, 3) << r.err;
        EXPECT_EQ(r.err, "derby: " + (content / "levels/derby.json").string() +
                             ": field \"levels[3].opponents[0].position\": expected [a, b] of numbers from -10000 to 10000\n");
        EXPECT_EQ(r.err.find("terminate called"), std::string::npos);
        EXPECT_EQ(r.out, "");
        EXPECT_FALSE(fs::exists(tmp.path / "data")) << "nothing is written before the content is checked";
    }
    Outcome r = run(bin + " sim --content-dir ''", tmp);
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.err.rfind("derby: --content-dir needs a value, got an empty string\n", 0), 0u) << r.err;
}

TEST(ContentDirTest, ACopyGivenWithContentDirIsWhatTheMatchIsBuiltFrom) {
    TempDir tmp;
    copyContent(tmp.path / "copy");
    const std::string bin = DERBY_BINARY;
    const std::string match = " sim --quiet --mode 0 --level 0 --autopilot --limit 5";
    auto result = [&](const std::string& contentArg, const std::string& data) {
        Outcome r = run(bin + match + contentArg + " --data-dir " + (tmp.path / data).string(), tmp);
        EXPECT_EQ(r.code, 0) << r.err;
        return r.code == 0 ? nlohmann::json::parse(r.out) : nlohmann::json();
    };
    nlohmann::json source = result("", "d1");
    nlohmann::json copy = result(" --content-dir " + (tmp.path / "copy").string(), "d2");
    EXPECT_EQ(copy.dump(), source.dump()) << "the same content plays the same match";

    // A valid change in the copy shows in the match: the copy, not the source tree, was read.
    nlohmann::json vehicles = nlohmann::json::parse(slurp(tmp.path / "copy/vehicles.json"));
    vehicles["garage"][0]["engineForce"] = 20000;
    std::ofstream(tmp.path / "copy/vehicles.json") << vehicles.dump();
    nlohmann::json changed = result(" --content-dir " + (tmp.path / "copy").string(), "d3");
    EXPECT_NE(changed.value("hash", ""), source.value("hash", ""));
}

// A build copied elsewhere with its data laid out as an install finds that data, not the
// source tree: a spoiled copy is what it complains about.
TEST(ContentDirTest, AMovedBuildReadsTheDataBesideIt) {
    TempDir tmp;
    const fs::path bin = tmp.path / "prefix/bin/derby", share = tmp.path / "prefix/share/derby/data";
    fs::create_directories(bin.parent_path());
    fs::copy_file(DERBY_BINARY, bin);
    copyContent(share);
    const std::string data = " --data-dir " + (tmp.path / "data").string();
    Outcome good = run(bin.string() + " sim --quiet --mode 0 --level 0 --limit 2" + data, tmp);
    EXPECT_EQ(good.code, 0) << good.err;
    nlohmann::json result = nlohmann::json::parse(good.out, nullptr, false);
    EXPECT_TRUE(result.is_object() && result.value("outcome", "") == "limit") << good.out;

    std::ofstream(share / "vehicles.json") << "{";
    Outcome bad = run(bin.string() + " sim --quiet" + data, tmp);
    EXPECT_EQ(bad.code, 3);
    EXPECT_EQ(bad.err.rfind("derby: " + (share / "vehicles.json").string() + ": not valid JSON", 0), 0u) << bad.err;
}

} // namespace
