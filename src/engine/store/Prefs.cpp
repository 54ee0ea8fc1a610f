/*
 * Passes reads and writes of saved values to the KeyStore that current() picks: the one given to
 * use(), or else an in-memory one. Both are kept in one function-local state, which use(),
 * storeClosing() and resetForTests() change.
 */
#include "engine/store/Prefs.h"

#include "engine/core/Log.h"
#include "engine/store/KeyStore.h"

#include <memory>

namespace engine {
namespace {
struct PrefsState {
    KeyStore* active = nullptr;
    std::unique_ptr<KeyStore> fallback;
};
PrefsState& state() {
    static PrefsState s;
    return s;
}
} // namespace

KeyStore& Prefs::current() {
    auto& s = state();
    if (s.active) return *s.active;
    // Made on first need and kept after use(), so use(nullptr) brings back the values written to
    // it earlier.
    if (!s.fallback) s.fallback = KeyStore::inMemory();
    return *s.fallback;
}

int Prefs::getInt(const std::string& key, int defaultValue) { return current().getInt(key, defaultValue); }
bool Prefs::setInt(const std::string& key, int value) { return current().setInt(key, value); }
bool Prefs::setMany(const std::vector<std::pair<std::string, int>>& values) { return current().setMany(values); }
bool Prefs::hasKey(const std::string& key) { return current().hasKey(key); }
bool Prefs::hasUnsaved() { return current().hasUnsaved(); }
bool Prefs::retryUnsaved() { return current().retryUnsaved(); }
const std::string& Prefs::lastWriteError() { return current().lastWriteError(); }
void Prefs::save() { current().flush(); }

void Prefs::use(KeyStore* store) { state().active = store; }

void Prefs::resetForTests() {
    auto& s = state();
    s.active = nullptr;
    // Destroys the old in-memory store, so a reference taken from current() before this dangles.
    s.fallback = KeyStore::inMemory();
}

void Prefs::storeClosing(KeyStore* store) {
    auto& s = state();
    // A store that use() has already replaced must not detach its successor.
    if (s.active != store) return;
    // Better than a dangling pointer during shutdown, but nothing set after this is saved.
    s.active = nullptr;
    Log::warning("Saved keys at " + store->path() + " closed while in use; later changes are not saved");
}

} // namespace engine
