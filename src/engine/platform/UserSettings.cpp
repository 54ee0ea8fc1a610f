/*
 * Keeps one process-wide set of player settings beside the callbacks that apply and store them. An
 * edit made through values() reaches the hooks when apply() runs, and the save callback when
 * save() runs.
 */
#include "engine/platform/UserSettings.h"

namespace engine {
namespace {

struct State {
    UserSettings::Values values;
    UserSettings::SaveFn save;
    std::vector<UserSettings::ApplyFn> apply;
    std::string bindingsPath;
    bool installed = false;
};

State& state() {
    static State s;
    return s;
}

} // namespace

UserSettings::Values& UserSettings::values() { return state().values; }

// Replaces the values and the save callback but keeps the hooks already added, and does not run
// them: apply() must follow.
void UserSettings::install(const Values& values, SaveFn save, std::string bindingsPath) {
    State& s = state();
    s.values = values;
    s.save = std::move(save);
    s.bindingsPath = std::move(bindingsPath);
    s.installed = true;
}

void UserSettings::addApplyHook(ApplyFn apply) {
    if (apply) state().apply.push_back(std::move(apply));
}

bool UserSettings::installed() { return state().installed; }

void UserSettings::reset() { state() = State{}; }

void UserSettings::apply() {
    const auto hooks = state().apply; // a hook may add another
    for (auto& fn : hooks) fn(state().values);
}

bool UserSettings::save(std::string* error) {
    // With no callback, save() reports success and leaves error untouched.
    if (!state().save) return true;
    return state().save(state().values, error);
}

const std::string& UserSettings::bindingsPath() { return state().bindingsPath; }

} // namespace engine
