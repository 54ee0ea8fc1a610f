/*
 * Walks a parsed JSON document with small cursors, each holding a file name, a pointer to one
 * value and the path that led to it. Stepping by key or index makes a new cursor with a longer
 * path, and the typed getters check presence, type and range before they convert, throwing Error
 * on the first mismatch. The cursors do not own the JSON, so the document that parseFile returns
 * must stay alive while they are in use.
 */
#include "content/JsonReader.h"

#include <cmath>
#include <cstdio>
#include <fstream>

nlohmann::json JsonReader::parseFile(const std::string& file) {
    std::ifstream in(file);
    if (!in) throw Error(file + ": cannot be read");
    try {
        return nlohmann::json::parse(in);
    } catch (const std::exception& e) {
        // Parser exceptions are rethrown as Error, so a caller handles one type for unreadable,
        // malformed and out-of-range data.
        throw Error(file + ": not valid JSON (" + e.what() + ")");
    }
}

std::string JsonReader::show(double v) {
    char buf[32];
    // Six significant digits hide float noise: 0.1f widened to double is 0.100000001..., yet
    // prints as "0.1".
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

void JsonReader::fail(const std::string& key, const std::string& expected) const {
    throw Error(file_ + ": field \"" + field(key) + "\": expected " + expected);
}

void JsonReader::failHere(const std::string& expected) const {
    throw Error(file_ + ": field \"" + path_ + "\": expected " + expected);
}

JsonReader JsonReader::at(const std::string& key) const {
    // The check must come first: operator[] on a const JSON object has no defined result for a
    // missing key. A value that is not an object fails here too, since has() is then false.
    if (!has(key)) fail(key, "to be present");
    return JsonReader(file_, (*j_)[key], field(key));
}

JsonReader JsonReader::at(size_t index) const {
    if (!j_->is_array() || index >= j_->size()) fail("[" + std::to_string(index) + "]", "an array element");
    return JsonReader(file_, (*j_)[index], path_ + "[" + std::to_string(index) + "]");
}

// Zero for anything but an array, so a caller that demands an exact size refuses a wrong type with
// the same test.
size_t JsonReader::size() const { return j_->is_array() ? j_->size() : 0; }

JsonReader JsonReader::list(const std::string& key, size_t min, size_t max) const {
    JsonReader l = at(key);
    // Failures are raised on this reader, not on l, whose path already ends in the key and would
    // name it twice.
    if (!l.json().is_array()) fail(key, "a list");
    if (l.size() < min || l.size() > max)
        fail(key, "a list of " + std::to_string(min) + " to " + std::to_string(max) + " entries, got " +
                      std::to_string(l.size()));
    return l;
}

JsonReader JsonReader::optionalList(const std::string& key, size_t max) const {
    // Static because the returned reader keeps only a pointer to it; a local array would be gone
    // on return.
    static const nlohmann::json kEmpty = nlohmann::json::array();
    if (!has(key)) return JsonReader(file_, kEmpty, field(key));
    return list(key, 0, max);
}

float JsonReader::number(const std::string& key, float min, float max) const {
    if (!has(key) || !(*j_)[key].is_number()) fail(key, "a number");
    double v = (*j_)[key].get<double>();
    // Compared as double, before narrowing, so a value such as 1e300 is refused rather than
    // converted. The finite test is needed as well, because a NaN passes both comparisons.
    if (!std::isfinite(v) || v < min || v > max) fail(key, "a number from " + show(min) + " to " + show(max));
    return static_cast<float>(v);
}

float JsonReader::number(const std::string& key, float fallback, float min, float max) const {
    // The fallback is returned unchecked, so it may lie outside min to max. A field that is
    // present but wrong still fails.
    return has(key) ? number(key, min, max) : fallback;
}

namespace {

// A whole JSON number as a 64-bit value; false for fractions and for values beyond int64.
bool wholeNumber(const nlohmann::json& v, long long& out) {
    // Unsigned is tested first because the library also reports unsigned values as integers, and
    // reading one above INT64_MAX as signed would wrap. For example, 9223372036854775808 stops
    // here.
    if (v.is_number_unsigned()) {
        uint64_t u = v.get<uint64_t>();
        if (u > static_cast<uint64_t>(INT64_MAX)) return false;
        out = static_cast<long long>(u);
        return true;
    }
    if (!v.is_number_integer()) return false;
    out = v.get<long long>();
    return true;
}

} // namespace

int JsonReader::integer(const std::string& key, int min, int max) const {
    if (!has(key)) fail(key, "a whole number");
    // Hands over to a reader placed on the field itself, so both forms share one check and report
    // the same path.
    return JsonReader(file_, (*j_)[key], field(key)).integer(min, max);
}

int JsonReader::integer(int min, int max) const {
    long long v = 0;
    if (!wholeNumber(*j_, v) || v < min || v > max)
        failHere("a whole number from " + std::to_string(min) + " to " + std::to_string(max));
    return static_cast<int>(v);
}

bool JsonReader::boolean(const std::string& key, bool fallback) const {
    if (!has(key)) return fallback;
    // Only a real true or false passes: 0, 1, "true" and null count as present and are refused.
    if (!(*j_)[key].is_boolean()) fail(key, "true or false");
    return (*j_)[key].get<bool>();
}

std::string JsonReader::text(const std::string& key) const {
    if (!has(key) || !(*j_)[key].is_string()) fail(key, "a string");
    return (*j_)[key].get<std::string>();
}

std::string JsonReader::text(const std::string& key, const std::string& fallback) const {
    return has(key) ? text(key) : fallback;
}

std::array<float, 3> JsonReader::numbers(const nlohmann::json& a, size_t n, float min, float max,
                                         const std::string& key, const char* shape) const {
    std::array<float, 3> out{};
    // The loop stops at the first bad component, and the type and size tests guard the indexing. n
    // may be at most 3, the size of out; with n = 2 the last entry stays 0.
    bool ok = a.is_array() && a.size() == n;
    for (size_t i = 0; ok && i < n; ++i) {
        // Checked as double first: a double beyond float range does not convert.
        ok = a[i].is_number() && std::isfinite(a[i].get<double>()) && a[i].get<double>() >= min &&
             a[i].get<double>() <= max;
        if (ok) out[i] = static_cast<float>(a[i].get<double>());
    }
    if (!ok) {
        std::string expected = std::string(shape) + " of numbers from " + show(min) + " to " + show(max);
        // An empty key means the array is this reader's own value, so the message uses the path
        // without adding a field.
        if (key.empty()) failHere(expected);
        fail(key, expected);
    }
    return out;
}

engine::Vector3 JsonReader::vec3(const std::string& key, float min, float max) const {
    if (!has(key)) fail(key, "[x, y, z]");
    auto v = numbers((*j_)[key], 3, min, max, key, "[x, y, z]");
    return {v[0], v[1], v[2]};
}

std::array<float, 2> JsonReader::vec2(const std::string& key, float min, float max) const {
    if (!has(key)) fail(key, "[a, b]");
    auto v = numbers((*j_)[key], 2, min, max, key, "[a, b]");
    return {v[0], v[1]};
}

std::array<float, 2> JsonReader::vec2(float min, float max) const {
    auto v = numbers(*j_, 2, min, max, "", "[a, b]");
    return {v[0], v[1]};
}

std::array<float, 3> JsonReader::color(const std::string& key) const {
    if (!has(key)) fail(key, "[r, g, b]");
    return numbers((*j_)[key], 3, 0, 1, key, "[r, g, b]");
}
