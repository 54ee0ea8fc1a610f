#pragma once
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/input/InputBindings.h"
#include "engine/ui/FocusNavigator.h"
#include "engine/ui/Text.h"

// The key bindings of the settings screen: each driving action with its keys in words.
// "Change" on a row waits for the next key (Esc or the pad's B keeps the old one), gives it to that action,
// takes it from any other action that had it, and saves bindings.json in the data folder at
// once. Key names the platform does not know are refused and the wait goes on. A
// bindings.json that cannot be read is never written over. Gamepad controls are kept.
class KeyRebinding : public engine::Component {
    DERBY_COMPONENT(KeyRebinding)
public:
    struct Row {
        const char* action;
        const char* words; // what the player reads
        bool negative;     // the action's negative side (steering left)
    };
    static const std::vector<Row>& rows();

    // One per row, in the order of rows(): the keys in words.
    std::vector<engine::Ref<engine::Text>> keyTexts;
    engine::Ref<engine::Text> statusText;
    // Held while waiting, so the arrows and Esc reach this screen and not the focus.
    engine::Ref<engine::FocusNavigator> navigator;
    // Empty: the application's bindings.json.
    std::string bindingsPath;

    KeyRebinding();
    void onEnable() override;
    void onDisable() override;
    void update() override;

    void Change(int row);
    void Cancel();
    void ResetToDefaults();

    // The row waiting for a key, or -1.
    int waiting() const { return waiting_; }
    // Gives `key` to the row; false (and said on the screen) when it is refused or not saved.
    bool bind(int row, const std::string& key);
    // The keys of a row in words ("Up Arrow / W"); "Not set" without any.
    static std::string keyWords(const engine::InputBindings& bindings, const Row& row);
    void refresh();

private:
    const std::string& path() const;
    // The bindings in the file (the defaults without one); false when it cannot be read.
    bool readFile(engine::InputBindings& out, std::string& error) const;
    void stopWaiting();
    void say(const std::string& s);
    void click();

    int waiting_ = -1;
    uint64_t waitFrame_ = 0;
};
