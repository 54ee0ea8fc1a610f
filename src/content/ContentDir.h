#pragma once
#include <string>
#include <vector>

// Finds the folder the game's content is read from (vehicles, arenas, levels, settings).
// An installed game keeps it in <prefix>/share/derby/data beside <prefix>/bin/derby; a build
// tree falls back to the source tree's data folder.
struct ContentDir {
    // The files every content folder holds, relative to it.
    static const std::vector<std::string>& requiredFiles();
    // Where to look, in order, for an executable at `exePath`: <exe dir>/../share/derby/data,
    // <exe dir>/data, then the source tree's data folder.
    static std::vector<std::string> candidates(const std::string& exePath);
    // The folder to read: `option` when it is given (it must hold the content), else the
    // first candidate that holds it. Empty, with `error` naming the folders, when none does.
    static std::string resolve(const std::string& option, const std::string& exePath, std::string* error);
    // As above for the running executable.
    static std::string resolve(const std::string& option, std::string* error);
    // The running executable's path; empty when /proc/self/exe cannot be read.
    static std::string executablePath();
    // Empty when `dir` holds every required file; else what is missing, naming the folder.
    static std::string check(const std::string& dir);
};
