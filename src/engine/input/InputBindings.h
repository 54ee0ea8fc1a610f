#pragma once
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/input/Input.h"

namespace engine {

// What drives one action: keys (and, for a two-way axis, keys for the negative side),
// gamepad buttons and at most one gamepad axis.
struct ActionBinding {
    std::vector<std::string> keys;
    std::vector<std::string> negativeKeys;
    std::vector<GamepadButton> buttons;
    std::optional<GamepadAxis> axis;
    bool operator==(const ActionBinding&) const = default;
};

// Action names mapped to controls, read through Input. The engine gives the names no
// meaning; defaults() is the driving layout the game ships with.
class InputBindings {
public:
    // Sticks move this far before they count, so a resting pad reads 0.
    static constexpr float kDeadZone = 0.15f;

    // gas: up/w, right trigger; brake: down/s, left trigger; steer: left/a against right/d,
    // left stick x; handbrake: space; boost: left shift, A; pause: escape, Start;
    // respawn: r, Back; gun: f, X; rocket: q, Y; shield: e, B.
    static InputBindings defaults();
    // The bindings the player's controls use; the application loads them at start.
    static InputBindings& current();

    void set(const std::string& action, ActionBinding binding) { actions_[action] = std::move(binding); }
    const ActionBinding* find(const std::string& action) const;
    const std::map<std::string, ActionBinding>& actions() const { return actions_; }

    // -1..1: keys give +-1, the axis its reading past the dead zone; the stronger wins.
    float value(const std::string& action) const;
    // Either side's key or a button down, or the axis past 0.5.
    bool held(const std::string& action) const;
    bool pressed(const std::string& action) const; // a key or button went down this frame

    // JSON: {"actions": {"gas": {"keys": [...], "negativeKeys": [...], "buttons": [...],
    // "axis": "righttrigger"}, ...}}. A file's actions replace those of the defaults; the
    // rest stay. Only a file that is not JSON or has no "actions" object is refused whole
    // (`error` says why). Otherwise each mistake costs only itself and is named in
    // `warnings`: an unknown action, key or button name, or field is left out; an entry
    // with nothing usable left keeps the action's default. load() names the file too.
    static std::optional<InputBindings> load(const std::string& path, std::string& error,
                                             std::vector<std::string>* warnings = nullptr);
    static std::optional<InputBindings> parse(const std::string& text, std::string& error,
                                              std::vector<std::string>* warnings = nullptr);
    std::string toJson() const;
    // Written to a temporary file and renamed, so a crash never leaves half a file.
    bool save(const std::string& path, std::string& error) const;

    bool operator==(const InputBindings&) const = default;

private:
    std::map<std::string, ActionBinding> actions_;
};

} // namespace engine
