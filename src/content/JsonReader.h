#pragma once
#include <array>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

#include "engine/core/Vector3.h"

// Reads fields of a data file and refuses a bad one with the file, the field and what was
// expected, e.g. "data/arenas/arena0.json: field "fence.height": expected a number > 0".
class JsonReader {
public:
    struct Error : std::runtime_error {
        using std::runtime_error::runtime_error;
    };

    JsonReader(std::string file, const nlohmann::json& j, std::string path = "")
        : file_(std::move(file)), j_(&j), path_(std::move(path)) {}

    static nlohmann::json parseFile(const std::string& file);

    JsonReader at(const std::string& key) const;
    JsonReader at(size_t index) const;
    bool has(const std::string& key) const { return j_->is_object() && j_->contains(key); }
    size_t size() const;

    float number(const std::string& key, float min = -1e30f, float max = 1e30f) const;
    float number(const std::string& key, float fallback, float min, float max) const; // optional field
    int integer(const std::string& key, int min = INT32_MIN, int max = INT32_MAX) const;
    std::string text(const std::string& key) const;
    std::string text(const std::string& key, const std::string& fallback) const;
    engine::Vector3 vec3(const std::string& key) const;
    std::array<float, 2> vec2(const std::string& key) const;
    std::array<float, 2> vec2() const; // this value itself
    std::array<float, 3> color(const std::string& key) const;

    [[noreturn]] void fail(const std::string& key, const std::string& expected) const;
    const nlohmann::json& json() const { return *j_; }

private:
    std::string field(const std::string& key) const { return path_.empty() ? key : path_ + "." + key; }
    std::string file_;
    const nlohmann::json* j_;
    std::string path_;
};
