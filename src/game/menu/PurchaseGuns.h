#pragma once
#include <vector>

#include "engine/core/Engine.h"

// The gun models of one vehicle (showroom or the player's match vehicle): shows the selected
// gun when it is owned for the vehicle, and plays the change and purchase effects.
class PurchaseGuns : public engine::Component {
    DERBY_COMPONENT(PurchaseGuns)
public:
    enum class ParticelsType { Change = 0, Purchese = 1 };

    std::vector<engine::Ref<engine::GameObject>> guns; // by gun index
    engine::Prefab particalsChange, particalsPurchase; // either may be left empty
    bool gameplay = false;                              // on the player's match vehicle
    int carNum = 0;                                     // the garage index (showroom)
    int car_count = 0;                                  // the vehicle index of the key
    int index = 0;                                      // the selected gun as last read

    void awake() override;
    void onEnable() override;

    void GenrateParticals(ParticelsType particelsType, int index);
    void show_guns();
    void show_guns_main_menu();

    // "UnlockGun" + gun + vehicle is 1.
    static bool owned(int gun, int vehicle);
    // Shows only gun `gun` (none when it is not one of this vehicle's).
    void showOnly(int gun);
    void hideAll();
    int gunCount() const { return static_cast<int>(guns.size()); }

private:
    void showSelected();
};
