/*
 * Keeps byte strings as files in one folder. store and load both use the folder set through
 * useFolder, and return false while it is empty or when validKey refuses the name.
 */
#include "game/promo/PromoCache.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {
std::string& folderName() {
    static std::string f;
    return f;
}
// Holds a key to a plain file name: path separators are refused, and so is a leading dot, which
// rules out "..".
bool validKey(const std::string& key) {
    if (key.empty() || key.size() > 64 || key[0] == '.') return false;
    for (char c : key)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.')) return false;
    return true;
}
} // namespace

void PromoCache::useFolder(const std::string& folder) { folderName() = folder; }
const std::string& PromoCache::folder() { return folderName(); }

bool PromoCache::store(const std::string& key, const std::string& bytes) {
    if (folderName().empty() || !validKey(key)) return false;
    namespace fs = std::filesystem;
    std::error_code ec;
    // The error is not tested here; if the folder is missing, opening the side file fails and the
    // stream check below returns false.
    fs::create_directories(folderName(), ec);
    fs::path target = fs::path(folderName()) / key;
    fs::path aside = target;
    aside += ".part";
    {
        std::ofstream out(aside, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), std::streamsize(bytes.size()));
        // Flushed before the check so that a write error, such as a full disk, shows up before the
        // old entry is replaced.
        out.flush();
        if (!out) {
            fs::remove(aside, ec);
            return false;
        }
    }
    // The block above has closed the stream by now; some platforms refuse to rename an open file.
    fs::rename(aside, target, ec);
    if (ec) fs::remove(aside, ec);
    return !ec;
}

bool PromoCache::load(const std::string& key, std::string& bytes) {
    bytes.clear();
    if (folderName().empty() || !validKey(key)) return false;
    std::ifstream in(std::filesystem::path(folderName()) / key, std::ios::binary);
    if (!in) return false;
    std::ostringstream ss;
    ss << in.rdbuf();
    bytes = ss.str();
    return true;
}
