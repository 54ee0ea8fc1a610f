/*
 * Checks key names and turns them into display text. Both methods normalize the name through Input
 * first, so any spelling it folds together gets the same answer.
 */
#include "engine/input/KeyNames.h"

#include <SDL.h>

#include <cctype>

#include "engine/input/Input.h"

namespace engine {

bool KeyNames::known(std::string_view raw) {
    const std::string name = Input::normalizeKey(raw);
    if (name.empty()) return false;
    const auto lead = static_cast<unsigned char>(name[0]);
    const size_t charLen = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
    if (charLen == name.size()) return lead > 0x20 && lead != 0x7f; // a printable character
    return SDL_GetScancodeFromName(name.c_str()) != SDL_SCANCODE_UNKNOWN;
}

std::string KeyNames::words(std::string_view raw) {
    const std::string name = Input::normalizeKey(raw);
    // Recurses once: "up arrow" matches none of the four names, so it falls through and becomes
    // "Up Arrow".
    if (name == "up" || name == "down" || name == "left" || name == "right") return words(name + " arrow");
    if (name == "return") return "Enter";
    if (name == "escape") return "Esc";
    std::string out = name;
    bool start = true;
    for (char& c : out) {
        // Only ASCII bytes are raised; changing bytes of a multi-byte UTF-8 character could
        // corrupt it.
        if (start && static_cast<unsigned char>(c) < 0x80) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        start = c == ' ';
    }
    return out;
}

} // namespace engine
