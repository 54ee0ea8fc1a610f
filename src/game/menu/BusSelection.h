#pragma once
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {
class Text;
}

// A simple vehicle picker: a row of vehicle pictures, the chosen one framed, and two of them
// for sale against a coin balance of its own ("BusTotalCoins"). Its buttons call it by name.
class BusSelection : public engine::Component {
    DERBY_COMPONENT(BusSelection)
public:
    engine::Ref<engine::GameObject> BlackOut, EnvSelection, LoadingSpin;
    engine::Ref<engine::Text> TotalCoins;
    int totalCoinsCount = 0;
    engine::Ref<engine::GameObject> LockBus1, LockBus2; // child 0 is the lock icon
    std::vector<engine::Ref<engine::GameObject>> images; // one selection frame per vehicle
    std::vector<engine::Ref<engine::GameObject>> Buss;   // one picture (Image) per vehicle
    engine::Ref<engine::GameObject> GameSounds;          // hears "ButtonClick"
    engine::Ref<engine::GameObject> LevelSelection, MainMenu, RotationObj, VehicleSelection3D;
    engine::Ref<engine::GameObject> SoundImage; // its Image is off while the picker is open

    BusSelection();

    void start() override;

    void SelectBusNum(int busNum);
    void SelectBus();
    void ResetImages();
    void ResetBuss();
    void PurchaseBus1(int price);
    void PurchaseBus2(int price);
    void PlayClick();
    void Close();

private:
    void click();
    void purchase(engine::GameObject* lock, const std::string& key, int price);
    void setSoundImage(bool on);
    int savedCoins() const;
};
