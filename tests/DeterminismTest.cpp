// Seeded headless matches against their pinned results (tests/determinism.json), so that a
// change of behaviour between commits shows at once. The file changes only on purpose:
// scripts/pin-determinism rewrites it from what the matches give now.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <ostream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/TempDir.h"

namespace {

const std::string kPinFile = std::string(DERBY_TEST_DIR) + "/determinism.json";
const char* const kRepin = "scripts/pin-determinism";

struct PinnedRun {
    std::string args;
    nlohmann::json pinned; // the fields the run must give again
    std::string error;     // the pin file could not be read
};

// GoogleTest finds this by argument type, so it must stay in the namespace of PinnedRun. A failing
// test then shows its arguments or the read error.
void PrintTo(const PinnedRun& run, std::ostream* os) { *os << (run.error.empty() ? run.args : run.error); }

// On failure error is filled and a null document returned, so callers must look at error before
// using the result.
nlohmann::json readPins(std::string& error) {
    std::ifstream in(kPinFile);
    if (!in) {
        error = "cannot read " + kPinFile;
        return {};
    }
    // The last argument turns exceptions off: bad JSON comes back as a discarded value. The checks
    // below run in order, as doc["runs"] may only be looked up once doc is known to be an object
    // with that key.
    nlohmann::json doc = nlohmann::json::parse(in, nullptr, false);
    if (doc.is_discarded() || !doc.contains("runs") || !doc["runs"].is_array()) {
        error = kPinFile + " is not a pin file (an object with a \"runs\" list)";
        return {};
    }
    return doc;
}

std::vector<PinnedRun> loadRuns() {
    std::string error;
    nlohmann::json doc = readPins(error);
    // This runs while tests are being registered, where no assertion can report a failure. The
    // error travels as a run of its own, which PinnedSim then fails.
    if (!error.empty()) return {PinnedRun{"", {}, error}};
    std::vector<PinnedRun> runs;
    for (const auto& entry : doc["runs"]) {
        PinnedRun run;
        // A malformed entry fails as its own test and leaves the other runs to go ahead.
        if (!entry.is_object() || !entry.contains("args") || !entry["args"].is_string()) {
            run.error = kPinFile + ": every run needs an \"args\" string";
        } else {
            run.args = entry["args"];
            run.pinned = entry;
            // What stays is compared whole with pinnedFields, so any further key in an entry, such
            // as a note, would make its run fail.
            run.pinned.erase("args");
        }
        runs.push_back(run);
    }
    return runs;
}

struct SimResult {
    int exitCode = -1;
    std::string out;
    nlohmann::json json;
};

SimResult runSim(const std::string& args) {
    // An empty data directory for each run keeps saved state from reaching the next. It is removed
    // with this object, so it must outlive the process.
    support::TempDir data;
    // popen passes the line to the shell, which splits args into separate options.
    const std::string cmd = std::string(DERBY_BINARY) + " sim --quiet --data-dir " + data.dir() + " " + args;
    SimResult r;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    // Called once the output is read to its end; it waits for the process and returns its status.
    // Death by a signal is reported as -1.
    const int status = pclose(p);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // The entire standard output must be one JSON value; any stray text around it gives a
    // discarded result.
    r.json = nlohmann::json::parse(r.out, nullptr, false);
    return r;
}

// The pinned fields of a result: outcome, game seconds, kills and the hash of every pose and key.
nlohmann::json pinnedFields(const nlohmann::json& result) {
    nlohmann::json out = nlohmann::json::object();
    // A missing field is left out, not set to null, so one that the simulation stops printing
    // shows up as a difference.
    for (const char* key : {"outcome", "gameSeconds", "kills", "hash"})
        if (result.is_object() && result.contains(key)) out[key] = result[key];
    return out;
}

class PinnedSim : public ::testing::TestWithParam<PinnedRun> {};

TEST_P(PinnedSim, GivesThePinnedResult) {
    const PinnedRun& run = GetParam();
    ASSERT_TRUE(run.error.empty()) << run.error;
    const SimResult r = runSim(run.args);
    // The exit code only goes into the message: a run that prints JSON but exits with an error is
    // still compared.
    ASSERT_FALSE(r.json.is_discarded()) << "derby sim " << run.args << " printed no JSON line (exit " << r.exitCode
                                        << "): " << r.out;
    const nlohmann::json now = pinnedFields(r.json);
    // Key order does not matter, but numbers must match exactly, with no tolerance.
    if (now != run.pinned)
        ADD_FAILURE() << "`derby sim " << run.args << "` no longer gives its pinned result.\n"
                      << "  now:    " << now.dump() << "\n"
                      << "  pinned: " << run.pinned.dump() << "\n"
                      << "If this change of behaviour is intended, re-pin with `" << kRepin
                      << "` and commit tests/determinism.json with the change.";
}

// GoogleTest wants unique names of letters, digits and underscores. "--mode 0 --seed 1" becomes
// "mode_0_seed_1": leading signs are dropped and later ones shrink to a single underscore.
// Arguments that differ only in signs would clash. An unreadable entry has no arguments and is
// named by its index.
std::string runName(const ::testing::TestParamInfo<PinnedRun>& info) {
    std::string name;
    for (char c : info.param.args)
        if (std::isalnum(static_cast<unsigned char>(c))) name += c;
        else if (!name.empty() && name.back() != '_') name += '_';
    return name.empty() ? "run" + std::to_string(info.index) : name;
}

INSTANTIATE_TEST_SUITE_P(Determinism, PinnedSim, ::testing::ValuesIn(loadRuns()), runName);

// Rewrites the pin file from what each run gives now; runs only when asked to, through
// scripts/pin-determinism (DERBY_PIN_DETERMINISM=1).
TEST(DeterminismPin, RewriteThePinFile) {
    const char* pin = std::getenv("DERBY_PIN_DETERMINISM");
    if (!pin || std::string(pin) != "1") GTEST_SKIP() << "re-pinning runs only through " << kRepin;
    std::string error;
    nlohmann::json doc = readPins(error);
    ASSERT_TRUE(error.empty()) << error;
    // By reference, so assigning entry below changes doc itself.
    for (auto& entry : doc["runs"]) {
        ASSERT_TRUE(entry.contains("args") && entry["args"].is_string()) << entry.dump();
        const std::string args = entry["args"];
        const SimResult r = runSim(args);
        // A failed assertion leaves the test before the file is written, so the pins are replaced
        // all together or not at all.
        ASSERT_FALSE(r.json.is_discarded()) << "derby sim " << args << " printed no JSON line: " << r.out;
        const nlohmann::json now = pinnedFields(r.json);
        // Built anew from the arguments and the present result; other keys of the old entry are
        // dropped.
        nlohmann::json fresh = {{"args", args}};
        fresh.update(now);
        if (fresh != entry) std::printf("re-pinned %s: %s -> %s\n", args.c_str(), entry.dump().c_str(), fresh.dump().c_str());
        entry = fresh;
    }
    std::ofstream(kPinFile) << doc.dump(2) << "\n";
}

} // namespace
