/*
 * Turns action names such as "gas" into readings by asking Input about the keys, buttons and axis
 * bound to them. The readers look the action up with find() and poll Input afresh on each call, so
 * they hold no state of their own. Bindings begin as defaults(); parse() lays a file's entries
 * over a copy of them, load() feeds it from disk, and toJson() with save() writes the same shape
 * back. The anonymous helpers check key names, collect warnings and rescale axes.
 */
#include "engine/input/InputBindings.h"

#include <SDL.h>
#include <nlohmann/json.hpp>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <cstring>
#include <fcntl.h>
#include <sstream>
#include <unistd.h>

namespace engine {
namespace {

using nlohmann::json;

// negativeKeys comes last here although it is the second member of ActionBinding, because few
// actions need it; the braces below restore the member order.
ActionBinding bind(std::vector<std::string> keys, std::vector<GamepadButton> buttons = {},
                   std::optional<GamepadAxis> axis = std::nullopt, std::vector<std::string> negativeKeys = {}) {
    return {std::move(keys), std::move(negativeKeys), std::move(buttons), axis};
}

// Rescales what lies beyond the dead zone so the output starts at 0 instead of jumping to 0.15,
// and full travel still gives 1. With the zone at 0.15, a reading of 0.1 gives 0, 0.575 gives
// (0.575 - 0.15) / 0.85 = 0.5, and -0.575 gives -0.5 because copysign puts the sign back.
float deadZoned(float v) {
    const float a = std::fabs(v);
    if (a < InputBindings::kDeadZone) return 0;
    return std::copysign((a - InputBindings::kDeadZone) / (1 - InputBindings::kDeadZone), v);
}

// A name SDL gives a key: one character, or a named key ("left shift", "keypad 1").
bool isKeyName(const std::string& name) {
    if (name.empty()) return false;
    const auto lead = static_cast<unsigned char>(name[0]);
    // The UTF-8 lead byte tells how many bytes the first character takes: 0xC3 >> 5 is 6, so that
    // character has two. A byte that cannot start a character gives 0, which no non-empty name
    // matches.
    const size_t charLen = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
    // A name that is exactly one character long is accepted without asking SDL; only longer names
    // must be ones SDL knows.
    if (charLen == name.size()) return true;
    return SDL_GetScancodeFromName(name.c_str()) != SDL_SCANCODE_UNKNOWN;
}

// Reads one list of key names; a bad entry is left out with a warning, the rest are taken.
void readKeys(const json& j, const char* field, const std::string& where, std::vector<std::string>& out,
              std::vector<std::string>& warnings) {
    // A missing field is no mistake: the list stays empty and nothing is warned about.
    if (!j.contains(field)) return;
    const json& arr = j.at(field);
    if (!arr.is_array()) {
        warnings.push_back(where + "." + field + ": expected an array of key names, got " + arr.dump() + "; ignored");
        return;
    }
    for (size_t i = 0; i < arr.size(); ++i) {
        const std::string at = where + "." + field + "[" + std::to_string(i) + "]";
        if (!arr[i].is_string() || arr[i].get<std::string>().empty()) {
            warnings.push_back(at + ": expected a key name, got " + arr[i].dump() + "; ignored");
            continue;
        }
        // Normalized before the check and stored that way, so the bindings hold one spelling
        // whatever the file used; the warning below quotes the file's own.
        const std::string key = Input::normalizeKey(arr[i].get<std::string>());
        if (!isKeyName(key)) {
            warnings.push_back(at + ": unknown key name \"" + arr[i].get<std::string>() + "\"; ignored");
            continue;
        }
        out.push_back(key);
    }
}

// Lets parse() tell a binding that can still be triggered from one with nothing in it.
bool hasControls(const ActionBinding& b) {
    return !b.keys.empty() || !b.negativeKeys.empty() || !b.buttons.empty() || b.axis;
}

} // namespace

// Also the list of actions that parse() accepts: a name not set here is refused in a file. The
// arguments to bind() are keys, buttons, axis and then negative keys, so only steer, which names
// some, can give -1 from the keyboard.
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

// The pointer leads into the map. Setting another action leaves it valid, and setting the same one
// changes what it points at; it must not outlive this object.
const ActionBinding* InputBindings::find(const std::string& action) const {
    auto it = actions_.find(action);
    return it == actions_.end() ? nullptr : &it->second;
}

// Two keys on one side count once, and opposite sides cancel: left and right together give 0,
// which leaves steer to the stick. An unknown action reads 0.
float InputBindings::value(const std::string& action) const {
    const ActionBinding* b = find(action);
    if (!b) return 0;
    float keys = 0;
    for (auto& k : b->keys)
        if (Input::key(k)) { keys += 1; break; }
    for (auto& k : b->negativeKeys)
        if (Input::key(k)) { keys -= 1; break; }
    // Assigns rather than adds, so a held button means 1 even while a negative key is down.
    for (GamepadButton btn : b->buttons)
        if (Input::gamepadButton(btn)) { keys = 1; break; }
    const float pad = b->axis ? deadZoned(Input::gamepadAxis(*b->axis)) : 0;
    // A tie goes to the keys. With left held (-1) and the stick at 0.5 after rescaling, steer is
    // -1; with no key down it is 0.5.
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
    // The limit applies to the rescaled reading, so the raw axis must pass 0.15 + 0.5 * 0.85 =
    // 0.575. The comparison is signed: a negative reading does not count.
    return b->axis && deadZoned(Input::gamepadAxis(*b->axis)) > 0.5f;
}

// The axis takes no part, so pulling a trigger never counts as a press. A second bound key going
// down counts again even while the first is still held.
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

std::optional<InputBindings> InputBindings::parse(const std::string& text, std::string& error,
                                                  std::vector<std::string>* warningsOut) {
    // The last argument turns exceptions off: bad text comes back as a discarded value, tested
    // next.
    json root = json::parse(text, nullptr, false);
    if (root.is_discarded()) {
        error = "not valid JSON";
        return std::nullopt;
    }
    // The order matters: contains() is false for anything but an object, so root["actions"] is
    // only reached when the member exists.
    if (!root.is_object() || !root.contains("actions") || !root["actions"].is_object()) {
        error = "actions: expected an object of action bindings";
        return std::nullopt;
    }
    std::vector<std::string> warnings;
    // Starting from the defaults is what lets a file name only the actions it changes.
    InputBindings out = defaults();
    std::string known;
    // Gathered before any entry is applied, in the map's sorted order, for the unknown action
    // warning.
    for (auto& [name, b] : out.actions_) known += (known.empty() ? "" : ", ") + name;
    for (auto& [name, j] : root["actions"].items()) {
        const std::string where = "actions." + name;
        if (!out.find(name)) {
            warnings.push_back(where + ": unknown action; ignored (the actions are " + known + ")");
            continue;
        }
        if (!j.is_object()) {
            warnings.push_back(where + ": expected an object, got " + j.dump() + "; keeping the default");
            continue;
        }
        // Remembers the count so the end of the loop can tell whether this entry, and not an
        // earlier one, caused warnings.
        const size_t before = warnings.size();
        // Starts empty, not from the default, so an entry replaces the whole binding: giving gas
        // only {"keys": ["x"]} also drops its right trigger.
        ActionBinding b;
        readKeys(j, "keys", where, b.keys, warnings);
        readKeys(j, "negativeKeys", where, b.negativeKeys, warnings);
        if (j.contains("buttons")) {
            const json& arr = j["buttons"];
            if (!arr.is_array()) {
                warnings.push_back(where + ".buttons: expected an array of gamepad button names, got " + arr.dump() + "; ignored");
            } else {
                for (size_t i = 0; i < arr.size(); ++i) {
                    // Anything but a string becomes nullopt here, so wrong types and unknown names
                    // share one warning.
                    auto btn = arr[i].is_string() ? Input::parseButton(arr[i].get<std::string>()) : std::nullopt;
                    if (!btn) {
                        warnings.push_back(where + ".buttons[" + std::to_string(i) +
                                           "]: expected a gamepad button (a, b, x, y, start, ...), got " + arr[i].dump() + "; ignored");
                        continue;
                    }
                    b.buttons.push_back(*btn);
                }
            }
        }
        // null means no axis and is accepted silently, since toJson() writes it for actions
        // without one.
        if (j.contains("axis") && !j["axis"].is_null()) {
            auto axis = j["axis"].is_string() ? Input::parseAxis(j["axis"].get<std::string>()) : std::nullopt;
            if (!axis)
                warnings.push_back(where + ".axis: expected a gamepad axis (leftx, lefty, rightx, righty, lefttrigger, righttrigger), got " +
                                   j["axis"].dump() + "; ignored");
            else
                b.axis = axis;
        }
        for (auto& [field, v] : j.items())
            if (field != "keys" && field != "negativeKeys" && field != "buttons" && field != "axis")
                warnings.push_back(where + "." + field + ": unknown field; ignored");
        // An entry left with nothing by its mistakes would leave the action dead; an entry
        // that is empty on purpose unbinds it.
        if (warnings.size() > before && !hasControls(b)) {
            // For example, gun with {"keys": [5]} warns and ends up with no controls, so f and X
            // stay; gun with {"keys": []} warns about nothing and is unbound.
            warnings.push_back(where + ": nothing usable left; keeping the default");
            continue;
        }
        out.set(name, std::move(b));
    }
    if (warningsOut) *warningsOut = std::move(warnings);
    return out;
}

// Puts the path in front of the error and of each warning, so parse() itself need not know where
// its text came from.
std::optional<InputBindings> InputBindings::load(const std::string& path, std::string& error,
                                                 std::vector<std::string>* warnings) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": cannot open";
        return std::nullopt;
    }
    std::stringstream ss;
    // An empty file yields empty text, which parse() refuses as not valid JSON.
    ss << in.rdbuf();
    auto out = parse(ss.str(), error, warnings);
    if (!out) error = path + ": " + error;
    if (warnings)
        for (auto& w : *warnings) w = path + ": " + w;
    return out;
}

// Writes every field of every action, even empty ones. Read back by parse(), empty lists and a
// null axis raise no warning, so an action unbound on purpose stays unbound instead of regaining
// its default.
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
    // Synced before the rename and the folder after it, so a crash leaves the old file or the new.
    const std::string tmp = path + ".tmp", text = toJson();
    // The temporary file sits beside the target, so the rename stays within one folder. O_TRUNC
    // drops whatever an interrupted save left under that name.
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    bool ok = fd >= 0;
    // write() may take only part of the text, so the loop goes on from the bytes done. An
    // interrupted call is retried; a return of 0 counts as failure, or the loop might never end.
    for (size_t done = 0; ok && done < text.size();) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) done += static_cast<size_t>(n);
    }
    if (ok) ok = ::fsync(fd) == 0;
    // Closed even after a failed write, so the descriptor does not leak; an error reported only on
    // closing also fails the save, before the old file is touched.
    if (fd >= 0 && ::close(fd) != 0) ok = false;
    if (!ok) {
        error = tmp + ": cannot write (" + std::strerror(errno) + ")";
        std::remove(tmp.c_str());
        return false;
    }
    if (std::rename(tmp.c_str(), path.c_str()) != 0) {
        error = path + ": cannot replace (" + std::strerror(errno) + ")";
        std::remove(tmp.c_str());
        return false;
    }
    const auto slash = path.find_last_of('/');
    // "config/input.json" gives "config", a bare "input.json" gives ".", and "/input.json" gives
    // "/", where cutting at the slash would leave an empty name.
    const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    // The new file is already in place here, so failing to open or sync the folder does not fail
    // the save.
    int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

// Built from the defaults on the first call and shared from then on. The reference is mutable, so
// assigning loaded bindings to it changes what every later caller reads.
InputBindings& InputBindings::current() {
    static InputBindings b = defaults();
    return b;
}

} // namespace engine
