#pragma once
#include <string>

// The last good feeds and pictures, kept in the data folder so an offline start still has
// something to show. Each entry is one file, replaced whole (written aside, then renamed).
class PromoCache {
public:
    // The folder the entries live in; empty (the default) keeps nothing.
    static void useFolder(const std::string& folder);
    static const std::string& folder();
    // `key` is the entry's name (letters, digits, '-', '_', '.'); false when not kept.
    static bool store(const std::string& key, const std::string& bytes);
    static bool load(const std::string& key, std::string& bytes);
};
