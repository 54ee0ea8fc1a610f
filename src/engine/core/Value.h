#pragma once
#include <string>
#include <variant>
#include <vector>

namespace engine {

class GameObject;

// An argument of a message or of an operation called by name (scripts, buttons).
class Value {
public:
    using Storage = std::variant<std::monostate, bool, int, float, std::string, GameObject*>;
    Value() = default;
    // Out of line: GCC 12 wrongly sees the string member of the variant as maybe
    // uninitialised when an inlined destructor runs at the end of a braced argument list.
    ~Value();
    Value(const Value&);
    Value(Value&&) noexcept;
    Value& operator=(const Value&);
    Value& operator=(Value&&) noexcept;
    Value(bool b) : v_(b) {}
    Value(int i) : v_(i) {}
    Value(float f) : v_(f) {}
    Value(double d) : v_(static_cast<float>(d)) {}
    Value(const char* s) : v_(std::string(s)) {}
    Value(std::string s) : v_(std::move(s)) {}
    Value(GameObject* o) : v_(o) {}

    bool empty() const { return std::holds_alternative<std::monostate>(v_); }
    // Conversions accept strings as written in a script ("3", "0.5", "true").
    int asInt() const;
    float asFloat() const;
    bool asBool() const;
    std::string asString() const;
    GameObject* asObject() const;
    const Storage& storage() const { return v_; }

private:
    Storage v_;
};

using Args = std::vector<Value>;

} // namespace engine
