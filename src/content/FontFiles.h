#pragma once
#include <string>

// The typeface the canvas draws with (DejaVu Sans, copied from Debian's fonts-dejavu-core
// when the build is configured): read from the content folder's fonts/ (an installed game),
// else from the build tree's. Empty when neither holds the file.
struct FontFiles {
    static constexpr const char* kRegular = "DejaVuSans.ttf";
    static constexpr const char* kBold = "DejaVuSans-Bold.ttf";
    static std::string find(const std::string& file);
};
