#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <system_error>

namespace support {

namespace {

// Gives the owner back every right on the folders below p, so that a test that made one
// read-only, and stopped before undoing it, still leaves nothing behind.
void unlock(const std::filesystem::path& p) {
    std::error_code ec;
    if (!std::filesystem::is_directory(std::filesystem::symlink_status(p, ec))) return;
    std::filesystem::permissions(p, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
    for (const auto& entry : std::filesystem::directory_iterator(p, ec)) unlock(entry.path());
}

} // namespace

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "derby-test-XXXXXX").string();
    const char* made = ::mkdtemp(pattern.data());
    EXPECT_NE(made, nullptr) << "cannot make a temporary folder from " << pattern;
    if (made) path = made;
}

TempDir::~TempDir() {
    std::error_code ec;
    if (path.empty()) return;
    std::filesystem::remove_all(path, ec);
    if (!ec) return;
    unlock(path);
    std::filesystem::remove_all(path, ec);
}

void TempDir::write(const std::string& name, const std::string& text) const {
    std::ofstream(path / name, std::ios::binary | std::ios::trunc) << text;
}

} // namespace support
