#include "engine/input/InputBindings.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace engine {
namespace {

using nlohmann::json;

ActionBinding bind(std::vector<std::string> keys, std::vector<GamepadButton> buttons = {},
                   std::optional<GamepadAxis> axis = std::nullopt, std::vector<std::string> negativeKeys = {}) {
    return {std::move(keys), std::move(negativeKeys), std::move(buttons), axis};
}

float deadZoned(float v) {
    const float a = std::fabs(v);
    if (a < InputBindings::kDeadZone) return 0;
    return std::copysign((a - InputBindings::kDeadZone) / (1 - InputBindings::kDeadZone), v);
}

bool readKeys(const json& j, const char* field, const std::string& where, std::vector<std::string>& out,
              std::string& error) {
    if (!j.contains(field)) return true;
    const json& arr = j.at(field);
    if (!arr.is_array()) {
        error = where + "." + field + ": expected an array of key names";
        return false;
    }
    for (size_t i = 0; i < arr.size(); ++i) {
        if (!arr[i].is_string() || arr[i].get<std::string>().empty()) {
            error = where + "." + field + "[" + std::to_string(i) + "]: expected a key name";
            return false;
        }
        out.push_back(Input::normalizeKey(arr[i].get<std::string>()));
    }
    return true;
}

} // namespace

InputBindings InputBindings::defaults() {
    using B = GamepadButton;
    using A = GamepadAxis;
    InputBindings b;
    b.set("gas", bind({"up", "w"}, {}, A::RightTrigger));
    b.set("brake", bind({"down", "s"}, {}, A::LeftTrigger));
    b.set("steer", bind({"right", "d"}, {}, A::LeftX, {"left", "a"}));
    b.set("handbrake", bind({"space"}));
    b.set("boost", bind({"left shift"}, {B::A}));
    b.set("pause", bind({"escape"}, {B::Start}));
    b.set("respawn", bind({"r"}, {B::Back}));
    b.set("gun", bind({"f"}, {B::X}));
    b.set("rocket", bind({"q"}, {B::Y}));
    b.set("shield", bind({"e"}, {B::B}));
    b.set("lookback", bind({"c"}, {B::RightShoulder}));
    return b;
}

const ActionBinding* InputBindings::find(const std::string& action) const {
    auto it = actions_.find(action);
    return it == actions_.end() ? nullptr : &it->second;
}

float InputBindings::value(const std::string& action) const {
    const ActionBinding* b = find(action);
    if (!b) return 0;
    float keys = 0;
    for (auto& k : b->keys)
        if (Input::key(k)) { keys += 1; break; }
    for (auto& k : b->negativeKeys)
        if (Input::key(k)) { keys -= 1; break; }
    for (GamepadButton btn : b->buttons)
        if (Input::gamepadButton(btn)) { keys = 1; break; }
    const float pad = b->axis ? deadZoned(Input::gamepadAxis(*b->axis)) : 0;
    return std::fabs(pad) > std::fabs(keys) ? pad : keys;
}

bool InputBindings::held(const std::string& action) const {
    const ActionBinding* b = find(action);
    if (!b) return false;
    for (auto& k : b->keys)
        if (Input::key(k)) return true;
    for (auto& k : b->negativeKeys)
        if (Input::key(k)) return true;
    for (GamepadButton btn : b->buttons)
        if (Input::gamepadButton(btn)) return true;
    return b->axis && deadZoned(Input::gamepadAxis(*b->axis)) > 0.5f;
}

bool InputBindings::pressed(const std::string& action) const {
    const ActionBinding* b = find(action);
    if (!b) return false;
    for (auto& k : b->keys)
        if (Input::keyPressed(k)) return true;
    for (auto& k : b->negativeKeys)
        if (Input::keyPressed(k)) return true;
    for (GamepadButton btn : b->buttons)
        if (Input::gamepadButtonPressed(btn)) return true;
    return false;
}

std::optional<InputBindings> InputBindings::parse(const std::string& text, std::string& error) {
    json root = json::parse(text, nullptr, false);
    if (root.is_discarded()) {
        error = "not valid JSON";
        return std::nullopt;
    }
    if (!root.is_object() || !root.contains("actions") || !root["actions"].is_object()) {
        error = "actions: expected an object of action bindings";
        return std::nullopt;
    }
    InputBindings out = defaults();
    for (auto& [name, j] : root["actions"].items()) {
        const std::string where = "actions." + name;
        if (!j.is_object()) {
            error = where + ": expected an object";
            return std::nullopt;
        }
        ActionBinding b;
        if (!readKeys(j, "keys", where, b.keys, error) || !readKeys(j, "negativeKeys", where, b.negativeKeys, error))
            return std::nullopt;
        if (j.contains("buttons")) {
            const json& arr = j["buttons"];
            if (!arr.is_array()) {
                error = where + ".buttons: expected an array of gamepad button names";
                return std::nullopt;
            }
            for (size_t i = 0; i < arr.size(); ++i) {
                auto btn = arr[i].is_string() ? Input::parseButton(arr[i].get<std::string>()) : std::nullopt;
                if (!btn) {
                    error = where + ".buttons[" + std::to_string(i) + "]: expected a gamepad button (a, b, x, y, start, ...), got " + arr[i].dump();
                    return std::nullopt;
                }
                b.buttons.push_back(*btn);
            }
        }
        if (j.contains("axis") && !j["axis"].is_null()) {
            auto axis = j["axis"].is_string() ? Input::parseAxis(j["axis"].get<std::string>()) : std::nullopt;
            if (!axis) {
                error = where + ".axis: expected a gamepad axis (leftx, lefty, rightx, righty, lefttrigger, righttrigger), got " + j["axis"].dump();
                return std::nullopt;
            }
            b.axis = axis;
        }
        for (auto& [field, v] : j.items())
            if (field != "keys" && field != "negativeKeys" && field != "buttons" && field != "axis") {
                error = where + "." + field + ": unknown field";
                return std::nullopt;
            }
        out.set(name, std::move(b));
    }
    return out;
}

std::optional<InputBindings> InputBindings::load(const std::string& path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": cannot open";
        return std::nullopt;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    auto out = parse(ss.str(), error);
    if (!out) error = path + ": " + error;
    return out;
}

std::string InputBindings::toJson() const {
    json actions = json::object();
    for (auto& [name, b] : actions_) {
        json j;
        j["keys"] = b.keys;
        j["negativeKeys"] = b.negativeKeys;
        json buttons = json::array();
        for (GamepadButton btn : b.buttons) buttons.push_back(Input::buttonName(btn));
        j["buttons"] = buttons;
        j["axis"] = b.axis ? json(Input::axisName(*b.axis)) : json(nullptr);
        actions[name] = j;
    }
    json root;
    root["actions"] = actions;
    return root.dump(2) + "\n";
}

bool InputBindings::save(const std::string& path, std::string& error) const {
    const std::string tmp = path + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out << toJson();
        out.flush();
        if (!out) {
            error = tmp + ": cannot write";
            return false;
        }
    }
    if (std::rename(tmp.c_str(), path.c_str()) != 0) {
        error = path + ": cannot replace";
        std::remove(tmp.c_str());
        return false;
    }
    return true;
}

InputBindings& InputBindings::current() {
    static InputBindings b = defaults();
    return b;
}

} // namespace engine
