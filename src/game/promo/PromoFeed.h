#pragma once
#include <string>
#include <vector>

// A cross-promotion feed: plain text, one entry a line. Line ends may be LF or CRLF; the
// carriage return is not part of the entry (a link ending in one would not open).
struct PromoFeed {
    static constexpr size_t kMinLines = 3;
    static constexpr size_t kMaxLines = 16;
    static constexpr size_t kMaxLineLength = 2048;

    std::vector<std::string> lines;

    // False, with the reason, for a feed the menu can't use: fewer than three entries, an
    // over-long line, control characters, or a JSON document instead of lines.
    static bool parse(const std::string& text, PromoFeed& out, std::string* why = nullptr);
};
