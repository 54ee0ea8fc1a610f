/*
 * Decides which folder the game reads its content from. A folder counts only if check finds every
 * required file in it. A folder given as an option is taken or refused on its own, while without
 * one the candidates are tried in order, starting from places worked out from the executable's
 * path.
 */
#include "content/ContentDir.h"

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

const std::vector<std::string>& ContentDir::requiredFiles() {
    static const std::vector<std::string> files = {
        "settings.json",       "vehicles.json",       "arenas/arena0.json",  "arenas/arena1.json",
        "arenas/arena2.json",  "levels/derby.json",   "levels/shooting.json", "levels/vs.json"};
    return files;
}

std::vector<std::string> ContentDir::candidates(const std::string& exePath) {
    std::vector<std::string> out;
    if (!exePath.empty()) {
        fs::path bin = fs::path(exePath).parent_path();
        // Lexical normalising folds the ".." in the text without touching the disk: /opt/bin/derby
        // gives /opt/share/derby/data.
        out.push_back((bin / ".." / "share" / "derby" / "data").lexically_normal().string());
        out.push_back((bin / "data").lexically_normal().string());
    }
#ifdef DERBY_DATA_DIR
    out.push_back(fs::path(DERBY_DATA_DIR).lexically_normal().string());
#endif
    return out;
}

std::string ContentDir::check(const std::string& dir) {
    // The error_code overloads make a file system error count as "not there" instead of throwing;
    // the code itself is not looked at.
    std::error_code ec;
    if (!fs::exists(dir, ec)) return "content folder \"" + dir + "\" does not exist";
    if (!fs::is_directory(dir, ec)) return "content folder \"" + dir + "\" is not a folder";
    for (const std::string& f : requiredFiles())
        if (!fs::is_regular_file(fs::path(dir) / f, ec))
            return "content folder \"" + dir + "\" has no " + f + " (it must hold the game's data folder)";
    return "";
}

std::string ContentDir::resolve(const std::string& option, const std::string& exePath, std::string* error) {
    if (!option.empty()) {
        // A given folder that fails does not fall through to the candidates, so a mistyped option
        // is reported rather than hidden by another folder.
        std::string why = check(option);
        if (!why.empty()) {
            if (error) *error = why;
            return "";
        }
        return option;
    }
    std::string tried;
    for (const std::string& dir : candidates(exePath)) {
        if (check(dir).empty()) return dir;
        tried += (tried.empty() ? "" : ", ") + dir;
    }
    if (error) *error = "No content folder found (looked in " + tried + "); pass --content-dir DIR";
    return "";
}

std::string ContentDir::resolve(const std::string& option, std::string* error) {
    return resolve(option, executablePath(), error);
}

std::string ContentDir::executablePath() {
    std::error_code ec;
    fs::path p = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : p.string();
}
