/*
 * Keeps a vehicle choice and a coin balance in saved keys and redraws the picker from them.
 * SelectBusNum saves the choice, while SelectBus, ResetImages and ResetBuss only show what is
 * saved, so they have to run after it. Both purchase buttons end in purchase, which reads the
 * balance afresh, checks the price and saves the unlock with the remaining coins. PlayClick and
 * Close each leave the picker by switching its own object off.
 */
#include "game/menu/BusSelection.h"

#include <climits>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/core/Value.h"
#include "engine/store/Prefs.h"
#include "engine/ui/Color.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/state/PrefStrings.h"
#include "game/state/SavedNumbers.h"

namespace {

const char* const kBusTotalCoins = "BusTotalCoins";
const char* const kLockBus1 = "LockBus1";
const char* const kLockBus2 = "LockBus2";
const char* const kSelectedEnv = "SelectedEnv";
const engine::Color kUnchosen{0.5f, 0.5f, 0.5f, 1};

void show(const engine::Ref<engine::GameObject>& o, bool on) {
    if (o) o->setActive(on);
}

} // namespace

BusSelection::BusSelection() {
    // A call without an argument counts as 0, so SelectBusNum then picks the first vehicle.
    auto intArg = [](const engine::Args& a) { return a.empty() ? 0 : a[0].asInt(); };
    expose("SelectBusNum", [this, intArg](const engine::Args& a) { SelectBusNum(intArg(a)); });
    expose("SelectBus", [this](const engine::Args&) { SelectBus(); });
    expose("ResetImages", [this](const engine::Args&) { ResetImages(); });
    expose("ResetBuss", [this](const engine::Args&) { ResetBuss(); });
    expose("PurchaseBus1", [this, intArg](const engine::Args& a) { PurchaseBus1(intArg(a)); });
    expose("PurchaseBus2", [this, intArg](const engine::Args& a) { PurchaseBus2(intArg(a)); });
    expose("PlayClick", [this](const engine::Args&) { PlayClick(); });
    expose("Close", [this](const engine::Args&) { Close(); });
    exposeField("totalCoinsCount", [this] { return engine::Value(totalCoinsCount); });
}

void BusSelection::start() {
    show(LevelSelection, false);
    engine::Prefs::setInt(kSelectedEnv, 0);
    show(LoadingSpin, false);
    totalCoinsCount = savedCoins();
    if (TotalCoins) TotalCoins->text = std::to_string(totalCoinsCount);
    show(RotationObj, true);
    show(EnvSelection, false);
    // The picture stays off until Close turns it on again; PlayClick leaves it off.
    setSoundImage(false);
}

void BusSelection::SelectBusNum(int busNum) {
    // "SelectedBus" is shared with the garage and the match: never store a vehicle this row lacks.
    if (busNum < 0 || busNum >= static_cast<int>(Buss.size())) {
        engine::Log::warning("BusSelection: no vehicle " + std::to_string(busNum) + " in a row of " +
                             std::to_string(Buss.size()) + "; " + PrefStrings::SelectedBus + " kept");
        return;
    }
    engine::Prefs::setInt(PrefStrings::SelectedBus, busNum);
}

// Takes no number: it frames the vehicle that an earlier SelectBusNum saved. The tints of the
// pictures are left to ResetBuss.
void BusSelection::SelectBus() {
    click();
    ResetImages();
}

void BusSelection::ResetImages() {
    const int selected = engine::Prefs::getInt(PrefStrings::SelectedBus, 0);
    // A saved number beyond the row matches no index, so every frame is hidden.
    for (size_t i = 0; i < images.size(); ++i) show(images[i], static_cast<int>(i) == selected);
}

void BusSelection::ResetBuss() {
    const int selected = engine::Prefs::getInt(PrefStrings::SelectedBus, 0);
    for (size_t i = 0; i < Buss.size(); ++i) {
        // An empty slot, or an object without an Image, is passed over; the others are still
        // tinted.
        engine::Image* picture = Buss[i] ? Buss[i]->getComponent<engine::Image>() : nullptr;
        if (picture) picture->color = static_cast<int>(i) == selected ? engine::Color::white() : kUnchosen;
    }
}

void BusSelection::PurchaseBus1(int price) {
    click();
    purchase(LockBus1.get(), kLockBus1, price);
}

void BusSelection::PurchaseBus2(int price) {
    click();
    purchase(LockBus2.get(), kLockBus2, price);
}

void BusSelection::purchase(engine::GameObject* lock, const std::string& key, int price) {
    // The balance comes from the saved key, not from the number on screen, so a change made
    // elsewhere since start counts.
    totalCoinsCount = savedCoins();
    // A negative price would pay the player for buying.
    if (price < 0) {
        engine::Log::warning("BusSelection: refused the price " + std::to_string(price) + " for " + key);
        return;
    }
    // A price equal to the balance is affordable: 500 coins and a price of 500 leave 0. With too
    // few coins nothing is saved or shown.
    if (totalCoinsCount < price) return;
    show(BlackOut, true);
    // Hides the lock's icon, its first child, and not the lock object itself. A lock without
    // children is left alone and the purchase still goes through.
    if (lock && lock->transform().childCount() > 0) lock->transform().children()[0]->gameObject().setActive(false);
    const int left = SavedNumbers::add(totalCoinsCount, -price);
    // The unlock and the new balance are handed over in one call, so no separate save lies between
    // paying and owning.
    engine::Prefs::setMany({{key, 1}, {kBusTotalCoins, left}});
    totalCoinsCount = left;
    if (TotalCoins) TotalCoins->text = std::to_string(left);
}

void BusSelection::PlayClick() {
    click();
    show(RotationObj, true);
    show(EnvSelection, true);
    show(VehicleSelection3D, false);
    gameObject().setActive(false);
}

void BusSelection::Close() {
    click();
    // BlackOut is shown here and after a purchase; nothing in this class hides it again.
    show(BlackOut, true);
    show(EnvSelection, false);
    show(RotationObj, false);
    gameObject().setActive(false);
    show(MainMenu, true);
    setSoundImage(true);
}

void BusSelection::click() {
    if (GameSounds) GameSounds->sendMessage("ButtonClick");
}

// A missing object and an object without an Image both end up as null, so callers need no check of
// their own.
void BusSelection::setSoundImage(bool on) {
    if (engine::Image* image = SoundImage ? SoundImage->getComponent<engine::Image>() : nullptr) image->setEnabled(on);
}

int BusSelection::savedCoins() const {
    // A balance below zero is damaged data: it reads as none.
    return SavedNumbers::read(kBusTotalCoins, 0, INT_MAX, 0, "BusSelection");
}
