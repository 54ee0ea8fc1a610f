#include "content/JsonReader.h"

#include <cmath>
#include <fstream>

nlohmann::json JsonReader::parseFile(const std::string& file) {
    std::ifstream in(file);
    if (!in) throw Error(file + ": cannot be read");
    try {
        return nlohmann::json::parse(in);
    } catch (const std::exception& e) {
        throw Error(file + ": not valid JSON (" + e.what() + ")");
    }
}

void JsonReader::fail(const std::string& key, const std::string& expected) const {
    throw Error(file_ + ": field \"" + field(key) + "\": expected " + expected);
}

JsonReader JsonReader::at(const std::string& key) const {
    if (!has(key)) fail(key, "to be present");
    return JsonReader(file_, (*j_)[key], field(key));
}

JsonReader JsonReader::at(size_t index) const {
    if (!j_->is_array() || index >= j_->size()) fail("[" + std::to_string(index) + "]", "an array element");
    return JsonReader(file_, (*j_)[index], path_ + "[" + std::to_string(index) + "]");
}

size_t JsonReader::size() const { return j_->is_array() ? j_->size() : 0; }

float JsonReader::number(const std::string& key, float min, float max) const {
    if (!has(key) || !(*j_)[key].is_number()) fail(key, "a number");
    double v = (*j_)[key].get<double>();
    if (!std::isfinite(v) || v < min || v > max)
        fail(key, "a number from " + std::to_string(min) + " to " + std::to_string(max));
    return static_cast<float>(v);
}

float JsonReader::number(const std::string& key, float fallback, float min, float max) const {
    return has(key) ? number(key, min, max) : fallback;
}

int JsonReader::integer(const std::string& key, int min, int max) const {
    if (!has(key) || !(*j_)[key].is_number_integer()) fail(key, "a whole number");
    long long v = (*j_)[key].get<long long>();
    if (v < min || v > max) fail(key, "a whole number from " + std::to_string(min) + " to " + std::to_string(max));
    return static_cast<int>(v);
}

std::string JsonReader::text(const std::string& key) const {
    if (!has(key) || !(*j_)[key].is_string()) fail(key, "a string");
    return (*j_)[key].get<std::string>();
}

std::string JsonReader::text(const std::string& key, const std::string& fallback) const {
    return has(key) ? text(key) : fallback;
}

engine::Vector3 JsonReader::vec3(const std::string& key) const {
    if (!has(key)) fail(key, "[x, y, z]");
    const auto& a = (*j_)[key];
    if (!a.is_array() || a.size() != 3 || !a[0].is_number() || !a[1].is_number() || !a[2].is_number())
        fail(key, "[x, y, z] of numbers");
    return {a[0].get<float>(), a[1].get<float>(), a[2].get<float>()};
}

std::array<float, 2> JsonReader::vec2(const std::string& key) const {
    if (!has(key)) fail(key, "[a, b]");
    return JsonReader(file_, (*j_)[key], field(key)).vec2();
}

std::array<float, 2> JsonReader::vec2() const {
    const auto& a = *j_;
    if (!a.is_array() || a.size() != 2 || !a[0].is_number() || !a[1].is_number())
        throw Error(file_ + ": field \"" + path_ + "\": expected [a, b] of numbers");
    return {a[0].get<float>(), a[1].get<float>()};
}

std::array<float, 3> JsonReader::color(const std::string& key) const {
    engine::Vector3 v = vec3(key);
    for (float c : {v.x, v.y, v.z})
        if (c < 0 || c > 1) fail(key, "[r, g, b] with each from 0 to 1");
    return {v.x, v.y, v.z};
}
