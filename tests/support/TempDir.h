#pragma once
#include <filesystem>
#include <string>

namespace support {

// A fresh, empty folder in the system's temporary folder, removed with all it holds when the
// TempDir is destroyed, even where a test left a folder in it read-only.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    std::string dir() const { return path.string(); }
    std::string file(const std::string& name) const { return (path / name).string(); }
    // Writes text to a file in the folder, replacing what was there.
    void write(const std::string& name, const std::string& text) const;

    std::filesystem::path path;
};

} // namespace support
