/*
 * Splits text into trimmed, non-empty lines and refuses the whole feed at the first broken rule. A
 * refusal leaves out.lines empty, and why is written only then.
 */
#include "game/promo/PromoFeed.h"

bool PromoFeed::parse(const std::string& text, PromoFeed& out, std::string* why) {
    out.lines.clear();
    auto fail = [&](const char* reason) {
        out.lines.clear();
        if (why) *why = reason;
        return false;
    };
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        // Without a final line end, end is size() and start becomes size() + 1, which ends the
        // loop.
        start = end + 1;
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.pop_back();
        // Checked after trimming, so trailing blanks don't count towards the length, while a tab
        // inside a line is still refused below.
        if (line.size() > kMaxLineLength) return fail("line too long");
        for (unsigned char c : line)
            if (c < 0x20 || c == 0x7f) return fail("control character in a line");
        if (line.empty()) continue; // blank lines (a trailing line end) carry no entry
        if (out.lines.size() == kMaxLines) return fail("too many lines");
        out.lines.push_back(std::move(line));
    }
    if (!out.lines.empty() && (out.lines.front()[0] == '{' || out.lines.front()[0] == '['))
        return fail("JSON, not a line list");
    if (out.lines.size() < kMinLines) return fail("fewer than three lines");
    return true;
}
