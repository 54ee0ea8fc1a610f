#pragma once
#include <string>

namespace engine {

// Where the game keeps its saved keys and log.
class DataDir {
public:
    // overrideDir if non-empty; else $XDG_DATA_HOME/derby when that is an absolute path;
    // else $HOME/.local/share/derby (home from the password database if HOME is unset).
    // Empty when no home can be found.
    static std::string resolve(const std::string& overrideDir);
    // Creates dir and any missing parents (mode 0700). True if it is a directory afterwards.
    static bool ensure(const std::string& dir, std::string* error);

    static std::string storePath(const std::string& dir); // <dir>/keys.sqlite
    static std::string logPath(const std::string& dir);   // <dir>/derby.log
};

} // namespace engine
