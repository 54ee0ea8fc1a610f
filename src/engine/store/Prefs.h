#pragma once
#include <string>
#include <utility>
#include <vector>

namespace engine {

class KeyStore;

// The game's one way to read and write saved values. Points at the open KeyStore;
// until one is set, a process-wide in-memory store stands in so tests need no files.
// Main thread only.
class Prefs {
public:
    static int getInt(const std::string& key, int defaultValue = 0);
    static bool setInt(const std::string& key, int value);
    // All or nothing, in one transaction; see KeyStore::setMany.
    static bool setMany(const std::vector<std::pair<std::string, int>>& values);
    static bool hasKey(const std::string& key);
    // Unsaved values after a failed write; see KeyStore.
    static bool hasUnsaved();
    static bool retryUnsaved();
    static const std::string& lastWriteError();
    static void save();

    // Not owning. Null goes back to the in-memory store. A KeyStore that is destroyed
    // while in use detaches itself, so later writes are not saved (and say so in the log).
    static void use(KeyStore* store);
    static KeyStore& current();

    // Drops any store set with use() and starts a fresh, empty in-memory store.
    static void resetForTests();

private:
    friend class KeyStore;
    static void storeClosing(KeyStore* store);
};

} // namespace engine
