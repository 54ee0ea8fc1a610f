#pragma once
#include <string>

// Saved values are player data, not trusted arithmetic: sums saturate instead of wrapping,
// and counts and times read from the keys are kept to their valid range (with a warning).
struct SavedNumbers {
    // a + b, held at the ends of the int range.
    static int add(int a, int b);
    // The key's value when it lies in [lo, hi]; otherwise `fallback` (which the caller
    // picks inside the range), with a warning naming `who`, the key and the value. A key
    // never set gives `fallback` without a warning.
    static int read(const std::string& key, int lo, int hi, int fallback, const std::string& who);
    // The key's value held to [lo, hi], with a warning when it was outside.
    static int readClamped(const std::string& key, int lo, int hi, const std::string& who);
};
