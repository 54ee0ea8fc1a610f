/*
 * Converts the variant held by a Value to the type a caller asks for. Each conversion tries the
 * alternatives that it can read and otherwise returns zero, false, an empty string or null, so a
 * mismatched type needs no check beforehand.
 */
#include "engine/core/Value.h"

#include <cstdlib>

namespace engine {

Value::~Value() = default;
Value::Value(const Value&) = default;
Value::Value(Value&&) noexcept = default;
Value& Value::operator=(const Value&) = default;
Value& Value::operator=(Value&&) noexcept = default;

int Value::asInt() const {
    if (auto p = std::get_if<int>(&v_)) return *p;
    if (auto p = std::get_if<float>(&v_)) return static_cast<int>(*p);
    if (auto p = std::get_if<bool>(&v_)) return *p ? 1 : 0;
    // strtol reads the leading number and stops there: "12px" gives 12 and "abc" gives 0.
    if (auto p = std::get_if<std::string>(&v_)) return static_cast<int>(std::strtol(p->c_str(), nullptr, 10));
    return 0;
}

float Value::asFloat() const {
    if (auto p = std::get_if<float>(&v_)) return *p;
    if (auto p = std::get_if<int>(&v_)) return static_cast<float>(*p);
    if (auto p = std::get_if<bool>(&v_)) return *p ? 1.0f : 0.0f;
    if (auto p = std::get_if<std::string>(&v_)) return std::strtof(p->c_str(), nullptr);
    return 0.0f;
}

bool Value::asBool() const {
    if (auto p = std::get_if<bool>(&v_)) return *p;
    if (auto p = std::get_if<std::string>(&v_)) return *p == "true" || *p == "1";
    // Numbers are cut to an int first, so 0.5 reads as false; an object or an empty value gives 0
    // and so false.
    return asInt() != 0;
}

std::string Value::asString() const {
    if (auto p = std::get_if<std::string>(&v_)) return *p;
    if (auto p = std::get_if<int>(&v_)) return std::to_string(*p);
    // to_string writes six decimals: 0.5 becomes "0.500000".
    if (auto p = std::get_if<float>(&v_)) return std::to_string(*p);
    if (auto p = std::get_if<bool>(&v_)) return *p ? "true" : "false";
    return "";
}

GameObject* Value::asObject() const {
    if (auto p = std::get_if<GameObject*>(&v_)) return *p;
    return nullptr;
}

} // namespace engine
