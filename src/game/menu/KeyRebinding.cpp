/*
 * Lets the player give an action a new key and keeps the choice in the bindings file. Change marks
 * a row as waiting and holds the focus navigator, update picks up a key pressed in a later frame,
 * and bind checks it, takes it from other actions, saves, and only then puts the new bindings into
 * force. waiting_ is the row being changed, or -1 for none, and stopWaiting clears it and releases
 * the navigator together. The row number ties everything together: it indexes rows() and keyTexts
 * alike.
 */
#include "game/menu/KeyRebinding.h"

#include <algorithm>
#include <filesystem>

#include "engine/input/Input.h"
#include "engine/input/KeyNames.h"
#include "engine/platform/UserSettings.h"
#include "game/audio/SoundManager.h"
#include "game/state/Tags.h"

using engine::InputBindings;

namespace {

// Returns a reference into the binding, so edits to the list change the binding itself.
std::vector<std::string>& sideOf(engine::ActionBinding& b, bool negative) { return negative ? b.negativeKeys : b.keys; }

} // namespace

// The order matters: row i is shown in keyTexts[i] and is the number passed to Change. Steering
// takes two rows because its one action has two key lists, with the negative one for left.
const std::vector<KeyRebinding::Row>& KeyRebinding::rows() {
    static const std::vector<Row> all = {
        {"gas", "Accelerate", false},       {"brake", "Brake", false}, {"steer", "Steer Left", true},
        {"steer", "Steer Right", false},    {"handbrake", "Handbrake", false},  {"boost", "Boost", false},
        {"gun", "Fire Gun", false},         {"rocket", "Fire Rocket", false},   {"shield", "Shield", false},
        {"respawn", "Respawn", false},      {"lookback", "Look Back", false},   {"pause", "Pause", false},
    };
    return all;
}

// Exposed at once: the screen is built hidden, and scripts reach it before it is shown.
KeyRebinding::KeyRebinding() {
    // A call without arguments becomes row -1, which Change refuses with a warning.
    expose("Change", [this](const engine::Args& a) { Change(a.empty() ? -1 : a[0].asInt()); });
    expose("Cancel", [this](const engine::Args&) { Cancel(); });
    expose("ResetToDefaults", [this](const engine::Args&) { ResetToDefaults(); });
    exposeField("waiting", [this] { return engine::Value(waiting_); });
    exposeField("status", [this] { return engine::Value(statusText ? statusText->text : std::string()); });
    // What bindings.json holds now, read from the disk: "file.gas" = "up w".
    std::vector<std::string> actions;
    // Steer appears in two rows but needs its fields registered once.
    for (const Row& r : rows())
        if (std::find(actions.begin(), actions.end(), r.action) == actions.end()) actions.push_back(r.action);
    for (const std::string& action : actions)
        for (bool negative : {false, true}) {
            const std::string field = std::string("file.") + action + (negative ? ".negative" : "");
            // The action and side are captured by value because the field is read long after these
            // loop variables are gone.
            exposeField(field, [this, action, negative] {
                InputBindings b;
                std::string error;
                // Existence is tested first because readFile treats a missing file as success and
                // would report the bindings in force instead.
                if (!std::filesystem::exists(path()) || !readFile(b, error)) return engine::Value(std::string("unreadable"));
                std::string out;
                if (auto* ab = b.find(action))
                    for (auto& k : negative ? ab->negativeKeys : ab->keys) out += (out.empty() ? "" : " ") + k;
                return engine::Value(out.empty() ? std::string("none") : out);
            });
        }
}

void KeyRebinding::onEnable() {
    say("");
    refresh();
}

// Hiding the screen in the middle of a change must also release the navigator's hold.
void KeyRebinding::onDisable() { stopWaiting(); }

const std::string& KeyRebinding::path() const {
    return bindingsPath.empty() ? engine::UserSettings::bindingsPath() : bindingsPath;
}

// A missing file or an empty path is no failure: the bindings in force are used. False means the
// file exists but could not be loaded, and then out is left untouched.
bool KeyRebinding::readFile(InputBindings& out, std::string& error) const {
    if (path().empty() || !std::filesystem::exists(path())) {
        out = InputBindings::current();
        return true;
    }
    auto loaded = InputBindings::load(path(), error);
    if (!loaded) return false;
    out = *loaded;
    return true;
}

std::string KeyRebinding::keyWords(const InputBindings& bindings, const Row& row) {
    const engine::ActionBinding* b = bindings.find(row.action);
    if (!b) return "Not set";
    std::string out;
    for (const std::string& k : row.negative ? b->negativeKeys : b->keys)
        out += (out.empty() ? "" : " / ") + engine::KeyNames::words(k);
    return out.empty() ? "Not set" : out;
}

void KeyRebinding::refresh() {
    InputBindings b;
    std::string error;
    // An unreadable file still leaves something to show: the keys in force.
    if (!readFile(b, error)) b = InputBindings::current();
    const auto& all = rows();
    for (size_t i = 0; i < all.size() && i < keyTexts.size(); ++i) {
        engine::Text* t = keyTexts[i].get();
        if (!t) continue;
        t->text = static_cast<int>(i) == waiting_ ? "Press a key..." : keyWords(b, all[i]);
    }
}

void KeyRebinding::say(const std::string& s) {
    if (engine::Text* t = statusText.get()) t->text = s;
}

void KeyRebinding::click() {
    if (engine::GameObject* s = engine::findWithTag(Tags::Sound))
        if (auto* sound = s->getComponent<SoundManager>()) sound->PlaySound(0);
}

void KeyRebinding::stopWaiting() {
    // Returning early keeps a call with no change pending from touching the navigator or the
    // texts.
    if (waiting_ < 0) return;
    // Cleared before refresh, which would otherwise write the prompt into the row again.
    waiting_ = -1;
    if (engine::FocusNavigator* n = navigator.get()) n->setHold(false);
    refresh();
}

void KeyRebinding::Change(int row) {
    click();
    if (row < 0 || row >= static_cast<int>(rows().size())) {
        engine::Log::warning("KeyRebinding: no row " + std::to_string(row));
        return;
    }
    // Pressing a second row while one waits drops the first, so only one row shows the prompt.
    stopWaiting();
    waiting_ = row;
    // The key (Enter) or click that asked for the change is not the new key.
    waitFrame_ = engine::Time::frameCount();
    if (engine::FocusNavigator* n = navigator.get()) n->setHold(true);
    say("Press a key (Esc: no change)");
    refresh();
}

void KeyRebinding::Cancel() {
    // With nothing pending, the last status message stays.
    if (waiting_ < 0) return;
    say("Kept as it was");
    stopWaiting();
}

void KeyRebinding::update() {
    if (waiting_ < 0 || engine::Time::frameCount() == waitFrame_) return;
    if (engine::Input::gamepadButtonPressed(engine::GamepadButton::B)) { // the pad's way back
        Cancel();
        return;
    }
    std::vector<std::string> keys = engine::Input::keysPressed();
    if (keys.empty()) return;
    // Looked for among all the keys of the frame, so Escape cancels even when another key went
    // down with it.
    if (std::find(keys.begin(), keys.end(), "escape") != keys.end()) {
        Cancel();
        return;
    }
    // With "w" and "a" pressed together, "a" is taken.
    std::sort(keys.begin(), keys.end()); // several in one frame: the same one every time
    bind(waiting_, keys.front());
}

bool KeyRebinding::bind(int row, const std::string& rawKey) {
    if (row < 0 || row >= static_cast<int>(rows().size())) return false;
    const Row& r = rows()[static_cast<size_t>(row)];
    // Normalized first, so that the checks and the removal below compare the same form of the name
    // that gets stored.
    const std::string key = engine::Input::normalizeKey(rawKey);
    if (!engine::KeyNames::known(key) || key == "escape") {
        // Still waiting: the player may try another key.
        say("\"" + rawKey + "\" can't be used; try another");
        engine::Log::warning("Key binding: refused the key name \"" + rawKey + "\" for " + r.action);
        return false;
    }
    InputBindings b;
    std::string error;
    if (!readFile(b, error)) {
        // The player's file is theirs to mend; writing over it would lose it.
        say("Not saved: bindings.json can't be read");
        engine::Log::warning("Key binding not saved: " + error + "; the file is left as it is");
        stopWaiting();
        return false;
    }
    std::string takenFrom;
    // A key may serve only one list, so it is removed from the others, including the opposite side
    // of the same action: giving Steer Right the key of Steer Left leaves Steer Left without it.
    // An action that has no row loses the key too, but the message cannot name it.
    for (const auto& [name, binding] : b.actions()) {
        engine::ActionBinding changed = binding;
        bool hit = false;
        for (bool negative : {false, true}) {
            auto& side = sideOf(changed, negative);
            // The list being bound is skipped because it is replaced whole below.
            if (name == r.action && negative == r.negative) continue;
            if (std::erase(side, key) > 0) {
                hit = true;
                for (const Row& other : rows())
                    if (name == other.action && negative == other.negative) takenFrom = other.words;
            }
        }
        if (hit) b.set(name, changed);
    }
    // Looked up after the loop, so a key just removed from this action's other side stays removed.
    // An action with no binding yet starts empty.
    engine::ActionBinding mine = b.find(r.action) ? *b.find(r.action) : engine::ActionBinding{};
    // The new key replaces the whole list: "up w" becomes just the key pressed.
    sideOf(mine, r.negative) = {key};
    b.set(r.action, mine);
    // Saving comes before the bindings take effect, so a failed save leaves the game on the old
    // keys. With an empty path the change lives in memory only.
    if (!path().empty() && !b.save(path(), error)) {
        say("Not saved (the log says why)");
        engine::Log::warning("Key binding not saved: " + error);
        stopWaiting();
        return false;
    }
    InputBindings::current() = b;
    std::string words = std::string(r.words) + ": " + engine::KeyNames::words(key);
    if (!takenFrom.empty()) words += " (taken from " + takenFrom + ")";
    say(words);
    // Comes last because its refresh reads the bindings back, from the file or, without a path,
    // from the current ones set above.
    stopWaiting();
    return true;
}

void KeyRebinding::ResetToDefaults() {
    click();
    stopWaiting();
    InputBindings b = InputBindings::defaults();
    std::string error;
    InputBindings onDisk;
    // The file is read only to learn whether it can be; its contents are dropped, since the
    // defaults replace them all.
    if (!path().empty() && std::filesystem::exists(path()) && !readFile(onDisk, error)) {
        say("Not saved: bindings.json can't be read");
        engine::Log::warning("Key bindings not reset: " + error + "; the file is left as it is");
        return;
    }
    if (!path().empty() && !b.save(path(), error)) {
        say("Not saved (the log says why)");
        engine::Log::warning("Key bindings not saved: " + error);
        return;
    }
    InputBindings::current() = b;
    say("Controls back to the defaults");
    // Needed again here: stopWaiting ran before the reset, and refreshes only if a row was
    // waiting.
    refresh();
}
