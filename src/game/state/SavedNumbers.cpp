/*
 * Reads saved integers and adds them without letting a damaged value leave its valid range. An
 * out-of-range value is either replaced by a fallback or moved to the nearest limit, with a
 * warning in both cases.
 */
#include "game/state/SavedNumbers.h"

#include <algorithm>
#include <limits>

#include "engine/core/Log.h"
#include "engine/store/Prefs.h"

namespace {

void warnOutOfRange(const std::string& who, const std::string& key, int v, int lo, int hi, int used) {
    engine::Log::warning(who + ": saved \"" + key + "\" = " + std::to_string(v) + " is out of range (" +
                         std::to_string(lo) + " to " + std::to_string(hi) + "); using " + std::to_string(used));
}

} // namespace

int SavedNumbers::add(int a, int b) {
    // Widened before adding, so the sum itself cannot overflow: 2147483647 + 1 is clamped back to
    // 2147483647.
    const long long sum = static_cast<long long>(a) + b;
    return static_cast<int>(std::clamp<long long>(sum, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

int SavedNumbers::read(const std::string& key, int lo, int hi, int fallback, const std::string& who) {
    if (!engine::Prefs::hasKey(key)) return fallback; // never set: the default, quietly
    const int v = engine::Prefs::getInt(key, fallback);
    if (v >= lo && v <= hi) return v;
    warnOutOfRange(who, key, v, lo, hi, fallback);
    return fallback;
}

int SavedNumbers::readClamped(const std::string& key, int lo, int hi, const std::string& who) {
    // A missing key starts from 0 moved into the range, so it gives no warning: for 1 to 10 it
    // yields 1, while a saved 25 warns and yields 10. Needs lo <= hi.
    const int v = engine::Prefs::getInt(key, std::clamp(0, lo, hi));
    if (v >= lo && v <= hi) return v;
    const int used = std::clamp(v, lo, hi);
    warnOutOfRange(who, key, v, lo, hi, used);
    return used;
}
