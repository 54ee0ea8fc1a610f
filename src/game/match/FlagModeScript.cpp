#include "game/match/FlagModeScript.h"

#include <limits>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/Transform.h"
#include "engine/store/Prefs.h"
#include "game/match/FlagDroper.h"
#include "game/match/GamePlayHud.h"
#include "game/match/LevelLoader.h"
#include "game/state/PrefStrings.h"
#include "game/state/Tags.h"
#include "game/utilities/ComponentCalls.h"

FlagModeScript::FlagModeScript() {
    expose("FlagAdd", [this](const engine::Args& a) { FlagAdd(a.empty() ? 1 : a[0].asInt()); });
    expose("OnDestroyCar", [this](const engine::Args&) { OnDestroyCar(); });
    exposeField("flagCount", [this] { return engine::Value(flagCount); });
    exposeField("index", [this] { return engine::Value(index); });
}

void FlagModeScript::start() {
    // Opponents come with the loader already set; a car placed any other way finds it here.
    if (engine::Prefs::getInt(PrefStrings::ModeSelection, 0) == 2 && !levelLoader)
        levelLoader = ComponentCalls::find<LevelLoader>();
}

FlagNPCStruct* FlagModeScript::record() const {
    LevelLoader* loader = levelLoader.get();
    if (!loader || index < 0 || index >= static_cast<int>(loader->flagNPCCharacters.size())) return nullptr;
    FlagNPCStruct& r = loader->flagNPCCharacters[static_cast<size_t>(index)];
    // Only the car the record is about writes it: a wreck never overwrites its replacement.
    return r.NPC.get() == &gameObject() ? &r : nullptr;
}

void FlagModeScript::FlagAdd(int flagNum) {
    // The results and the pay-out are fixed when the time is up: a flag driven through after
    // that would show in the count and pay nothing.
    if (const GamePlayHud* hud = ComponentCalls::find<GamePlayHud>(); hud && hud->matchEnded) return;
    const long long sum = static_cast<long long>(flagCount) + flagNum;
    flagCount = sum > std::numeric_limits<int>::max() ? std::numeric_limits<int>::max() : static_cast<int>(sum);
    if (gameObject().compareTag(Tags::Player)) {
        if (auto* hud = ComponentCalls::find<GamePlayHud>()) hud->FlagTextUpdate(flagCount);
    } else if (FlagNPCStruct* r = record()) {
        r->flagCount = flagCount;
    }
}

void FlagModeScript::OnDestroyCar() {
    const int dropped = flagCount;
    flagCount = 0; // the flags leave with the bundle
    if (FladDroperPrefab.valid()) {
        const engine::Vector3 at = transform().position();
        engine::GameObject& bundle = engine::instantiate(
            FladDroperPrefab, {at.x, FladDroperPrefab.position.y, at.z}, FladDroperPrefab.rotation);
        if (auto* d = bundle.getComponent<FlagDroper>()) {
            d->totalFlagCount = dropped;
            d->OnInit();
        }
    } else {
        engine::Log::warning("FlagModeScript: " + gameObject().name() + " has no bundle to drop");
    }
    FlagNPCStruct* r = record();
    if (!r) return;
    r->flagCount = 0;
    if (LevelLoader* loader = levelLoader.get()) loader->CarInitAfter30(index);
}
