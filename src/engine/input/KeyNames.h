#pragma once
#include <string>
#include <string_view>

namespace engine {

// Key names as Input spells them ("left shift", "w", "up"), checked and put into words.
class KeyNames {
public:
    // A name SDL gives a key: one character, or a named key ("left shift", "keypad 1").
    static bool known(std::string_view name);
    // What a player reads: "Left Shift", "W", "Up Arrow", "Enter", "Esc".
    static std::string words(std::string_view name);
};

} // namespace engine
