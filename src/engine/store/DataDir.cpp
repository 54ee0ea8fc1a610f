/*
 * Works out the game's data folder, creates it level by level and names the files inside it.
 * Resolving only builds a path and ensure is what touches the disk, so ensure comes before opening
 * anything at the two file paths.
 */
#include "engine/store/DataDir.h"

#include "engine/core/UserFolder.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace engine {
namespace {
std::string join(const std::string& dir, const char* name) {
    if (!dir.empty() && dir.back() == '/') return dir + name;
    return dir + "/" + name;
}

bool isDirectory(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}
} // namespace

std::string DataDir::resolve(const std::string& overrideDir) {
    if (!overrideDir.empty()) return overrideDir;
    const std::string base = userFolder("XDG_DATA_HOME", ".local/share");
    // join would turn an empty base into /derby at the root, so the empty result is passed on
    // instead.
    return base.empty() ? std::string() : join(base, "derby");
}

bool DataDir::ensure(const std::string& dir, std::string* error) {
    auto fail = [&](const std::string& text) {
        if (error) *error = text;
        return false;
    };
    if (dir.empty()) return fail("No data folder given");
    // Walk down creating each missing level; data may be private, so 0700 throughout.
    for (size_t pos = 1; pos <= dir.size(); ++pos) {
        // For /a/b this stops at pos 2 and 4, making /a and then /a/b; the test on part skips
        // repeated or trailing slashes.
        if (pos != dir.size() && dir[pos] != '/') continue;
        std::string part = dir.substr(0, pos);
        if (part.empty() || part.back() == '/') continue;
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return fail("Could not create data folder " + part + ": " + std::strerror(errno));
    }
    // mkdir gives EEXIST for a plain file too, so the last level is checked here.
    if (!isDirectory(dir)) return fail("Data folder " + dir + " exists but is not a folder");
    return true;
}

std::string DataDir::storePath(const std::string& dir) { return join(dir, "keys.sqlite"); }
std::string DataDir::logPath(const std::string& dir) { return join(dir, "derby.log"); }

} // namespace engine
