#pragma once
#include <functional>
#include <nlohmann/json.hpp>
#include <string>

#include "support/TempDir.h"

namespace support {

// A temporary copy of the game's content folder that a case may spoil.
class ContentCopy {
public:
    ContentCopy();
    std::string dir() const { return dir_.string(); }
    std::string path(const std::string& file) const { return (dir_ / file).string(); }
    nlohmann::json read(const std::string& file) const;
    void write(const std::string& file, const std::string& text) const;
    // Reads a JSON file of the copy, lets `change` alter it and writes it back.
    void edit(const std::string& file, const std::function<void(nlohmann::json&)>& change) const;
    // Expects the copy as it now stands to be refused at load, naming `file` first and saying
    // `needle`.
    void expectRefused(const std::string& file, const std::string& needle) const;

private:
    TempDir tmp_;
    std::filesystem::path dir_ = tmp_.path / "content";
};

} // namespace support
