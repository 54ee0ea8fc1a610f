/*
 * Looks for a font file in a fixed list of folders and returns the first match.
 */
#include "content/FontFiles.h"

#include <filesystem>

#include "content/ContentLibrary.h"

std::string FontFiles::find(const std::string& file) {
    std::vector<std::filesystem::path> paths = {std::filesystem::path(ContentLibrary::current().dir) / "fonts" / file};
#ifdef DERBY_FONT_DIR
    paths.push_back(std::filesystem::path(DERBY_FONT_DIR) / file);
#endif
    for (const auto& p : paths) {
        // With an error code, a path that can't be examined counts as absent instead of throwing.
        std::error_code ec;
        if (std::filesystem::is_regular_file(p, ec)) return p.string();
    }
    return {};
}
