#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

#include "engine/core/Vector3.h"

// Reads fields of a data file and refuses a bad one with the file, the field and what was
// expected, e.g. "data/arenas/arena0.json: field "fence.height": expected a number from 0.5 to 20".
class JsonReader {
public:
    struct Error : std::runtime_error {
        using std::runtime_error::runtime_error;
    };

    // No position in any content file lies farther than this from the origin (metres).
    static constexpr float kMaxCoordinate = 10000.0f;

    JsonReader(std::string file, const nlohmann::json& j, std::string path = "")
        : file_(std::move(file)), j_(&j), path_(std::move(path)) {}

    static nlohmann::json parseFile(const std::string& file);

    JsonReader at(const std::string& key) const;
    JsonReader at(size_t index) const;
    bool has(const std::string& key) const { return j_->is_object() && j_->contains(key); }
    size_t size() const;
    // The list at `key` (absent: empty when optional) with at least `min` and at most `max`
    // entries; building from a list costs per entry, so every list has a cap.
    JsonReader list(const std::string& key, size_t min, size_t max) const;
    JsonReader optionalList(const std::string& key, size_t max) const;

    float number(const std::string& key, float min, float max) const;
    float number(const std::string& key, float fallback, float min, float max) const; // optional field
    int integer(const std::string& key, int min = INT32_MIN, int max = INT32_MAX) const;
    int integer(int min, int max) const; // this value itself
    bool boolean(const std::string& key, bool fallback) const; // optional field
    std::string text(const std::string& key) const;
    std::string text(const std::string& key, const std::string& fallback) const;
    // Every component finite and from min to max.
    engine::Vector3 vec3(const std::string& key, float min = -kMaxCoordinate, float max = kMaxCoordinate) const;
    std::array<float, 2> vec2(const std::string& key, float min = -kMaxCoordinate, float max = kMaxCoordinate) const;
    std::array<float, 2> vec2(float min = -kMaxCoordinate, float max = kMaxCoordinate) const; // this value itself
    std::array<float, 3> color(const std::string& key) const;

    [[noreturn]] void fail(const std::string& key, const std::string& expected) const;
    [[noreturn]] void failHere(const std::string& expected) const; // this value itself
    const nlohmann::json& json() const { return *j_; }
    const std::string& file() const { return file_; }

    // A bound as the messages print it: "0.5", "10000".
    static std::string show(double v);

private:
    std::string field(const std::string& key) const {
        return path_.empty() || key.starts_with('[') ? path_ + key : path_ + "." + key;
    }
    std::array<float, 3> numbers(const nlohmann::json& a, size_t n, float min, float max, const std::string& key,
                                 const char* shape) const;
    std::string file_;
    const nlohmann::json* j_;
    std::string path_;
};
