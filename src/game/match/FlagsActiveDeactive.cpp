#include "game/match/FlagsActiveDeactive.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Runtime.h"
#include "engine/store/Prefs.h"
#include "game/state/PrefStrings.h"
#include "game/utilities/ComponentCalls.h"
#include "game/vehicles/AICarController.h"

namespace {

// A controller that can still drive: a destroyed car keeps its (switched-off) AI while its
// wreck lies hidden, and that one must not count as present.
bool drives(const engine::Ref<AICarController>& c) { return c && c->isActiveAndEnabled(); }

} // namespace

FlagsActiveDeactive::FlagsActiveDeactive() {
    expose("NextFlagActive", [this](const engine::Args&) { NextFlagActive(); });
    exposeField("curentFlagIndex", [this] { return engine::Value(curentFlagIndex); });
    exposeField("AllAiAvil", [this] { return engine::Value(AllAiAvil); });
    exposeField("shown", [this] {
        for (size_t i = 0; i < Flags.size(); ++i)
            if (Flags[i] && Flags[i]->activeSelf()) return engine::Value(static_cast<int>(i));
        return engine::Value(-1);
    });
}

void FlagsActiveDeactive::awake() {
    if (engine::Prefs::getInt(PrefStrings::ModeSelection, 0) != 2) gameObject().setActive(false);
}

void FlagsActiveDeactive::start() {
    for (auto& f : Flags)
        if (engine::GameObject* g = f.get()) g->setActive(false);
    startRoutine(firstFlag());
}

engine::Routine FlagsActiveDeactive::firstFlag() {
    co_await engine::waitSeconds(kFirstFlagWait);
    co_await nextFlag();
}

void FlagsActiveDeactive::NextFlagActive() { startRoutine(nextFlag()); }

engine::GameObject* FlagsActiveDeactive::shownFlag() const {
    for (const auto& f : Flags)
        if (f && f->activeSelf()) return f.get();
    return nullptr;
}

engine::Routine FlagsActiveDeactive::nextFlag() {
    co_await engine::waitSeconds(kNextFlagWait);
    refreshControllers();
    if (Flags.empty()) {
        engine::Log::warning("FlagsActiveDeactive: no flags to show");
        co_return;
    }
    curentFlagIndex = engine::Random::range(0, static_cast<int>(Flags.size()));
    engine::GameObject* flag = Flags[static_cast<size_t>(curentFlagIndex)].get();
    if (!flag) co_return;
    flag->setActive(true);
    if (AllAiAvil)
        for (auto& c : aiCarController)
            if (AICarController* ai = c.get()) ai->Flag = flag;
}

void FlagsActiveDeactive::refreshControllers() {
    std::vector<AICarController*> live;
    for (AICarController* ai : ComponentCalls::findAll<AICarController>())
        if (ai->isActiveAndEnabled()) live.push_back(ai);
    // Every entry must still drive, and a car that came back since is not on the list yet.
    bool all = !aiCarController.empty() && aiCarController.size() == live.size();
    for (const auto& c : aiCarController) all = all && drives(c);
    AllAiAvil = all;
    if (AllAiAvil) return;
    aiCarController.assign(live.begin(), live.end());
    // The fresh list is told where this flag is too, instead of driving on to the last one.
    AllAiAvil = !aiCarController.empty();
}
