#pragma once
#include <string>
#include <string_view>

// Composite saved keys: a fixed text followed by decimal numbers with no separator,
// e.g. PrefKey::make("UnlockGun", 1, 12) is "UnlockGun112".
struct PrefKey {
    template <class... Parts>
    static std::string make(Parts&&... parts) {
        std::string out;
        (append(out, parts), ...);
        return out;
    }

private:
    static void append(std::string& out, std::string_view s) { out += s; }
    static void append(std::string& out, const std::string& s) { out += s; }
    static void append(std::string& out, const char* s) { out += s; }
    static void append(std::string& out, int n) { out += std::to_string(n); }
};
