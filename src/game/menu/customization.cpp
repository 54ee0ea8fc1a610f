/*
 * Applies saved purchases to a vehicle's body parts. start() reads the vehicle index first because
 * the player's part keys contain it, then settles forgameplay, and showPart switches each part on
 * only if its key holds 1. The opponents' keys carry no vehicle index, so one set of purchases
 * serves whichever vehicle is chosen.
 */
#include "game/menu/customization.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Value.h"
#include "engine/store/Prefs.h"
#include "game/state/PrefKey.h"
#include "game/state/PrefStrings.h"

namespace {
const char* const kShowParts = "showparts";
const char* const kBuyParts = "buy_parts";
const char* const kBuyPartsEnemy = "buy_parts_enemy";
} // namespace

customization::customization() {
    exposeField("car_count", [this] { return engine::Value(car_count); });
    exposeField("forgameplay", [this] { return engine::Value(forgameplay); });
}

void customization::start() {
    // Only a key name is made from the index, so any saved value is safe to use as it is.
    car_count = engine::Prefs::getInt(PrefStrings::SelectedBus, 0);
    // An unsaved key reads as 0 and turns forgameplay on; a value other than 0 or 1 keeps what was
    // set on the component.
    const int show = engine::Prefs::getInt(kShowParts, 0);
    if (show == 0) forgameplay = true;
    else if (show == 1) forgameplay = false;

    if (notdestroy_parts.size() != destroy_parts.size())
        engine::Log::warning("customization on " + gameObject().name() + ": " + std::to_string(notdestroy_parts.size()) +
                             " intact parts but " + std::to_string(destroy_parts.size()) + " breakable ones");
    // Runs to the longer list: with 5 intact and 3 breakable parts, indexes 3 and 4 switch the
    // intact object alone.
    const int parts = static_cast<int>(std::max(notdestroy_parts.size(), destroy_parts.size()));
    if (forgameplay)
        for (int i = 0; i < parts; ++i) showPart(i, engine::Prefs::getInt(PrefKey::make(kBuyParts, i, car_count), 0) == 1);
    // Comes after the player's pass over the same objects, so with both flags set the opponents'
    // keys decide.
    if (forenemy)
        for (int i = 0; i < parts; ++i) showPart(i, engine::Prefs::getInt(PrefKey::make(kBuyPartsEnemy, i), 0) == 1);
}

void customization::showPart(int part, bool on) {
    const auto i = static_cast<size_t>(part);
    if (i < notdestroy_parts.size() && notdestroy_parts[i]) notdestroy_parts[i]->setActive(on);
    if (i < destroy_parts.size() && destroy_parts[i]) destroy_parts[i]->setActive(on);
}
