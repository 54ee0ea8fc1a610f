#pragma once
#include <vector>

#include "engine/core/Engine.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

class CarSkinChange;
class MainMenuScript;
class PurchaseGuns;
class SoundManager;
namespace engine {
class Button;
class OrbitCamera;
}

// The vehicle numbers of one VS team's three vehicles, in the group's child order.
struct VsModeTeam {
    std::vector<int> vsTeamCars;
};

// The garage: browsing, buying and painting the showroom's vehicles (VS: teams), and the
// gun shop of the same screen.
class CarMovingScript : public engine::Component {
    DERBY_COMPONENT(CarMovingScript)
public:
    using ObjRef = engine::Ref<engine::GameObject>;

    engine::Ref<MainMenuScript> mainMenuScript;
    std::vector<ObjRef> Cars;
    std::vector<engine::Ref<CarSkinChange>> CarSkins;
    std::vector<ObjRef> VsTeamCars;
    std::vector<engine::Ref<CarSkinChange>> VsTeamSkins;
    std::vector<ObjRef> CarDetails;
    std::vector<int> CarCoins;
    engine::Ref<engine::Text> gunscoins;
    ObjRef purchase_gun_panel;
    std::vector<int> coins_guns;
    ObjRef gunselection;
    ObjRef gun_buy_button;
    ObjRef playButton;
    int coins = 0;
    ObjRef unlockButton;
    engine::Ref<engine::Text> coinsText;
    ObjRef CarCoinTextObject;
    ObjRef BuyCarButton;
    ObjRef EnvSelection;
    engine::Ref<engine::GameObject> CamFocus;
    ObjRef DontHaveEnoughCoin;
    float camMovingSpeed = 5;
    engine::Ref<engine::Image> Left_move, Right_Move;
    ObjRef all_buttons;
    ObjRef DontEnoughCoinText;
    int mode = 0;
    bool teamSelected = false;
    int num = 0;
    int carNum = 0;
    int BusConter = 0;
    int BusConterVsTeam = 0;
    int BusConterVsCar = 0;
    int carCoinsCont = 0;
    int count_gun = 0;
    bool CamMoving = false;
    engine::Vector3 camPos{};
    engine::Ref<PurchaseGuns> purchaseGuns;
    engine::Ref<::SoundManager> soundManager;
    engine::Ref<engine::OrbitCamera> camController;
    engine::Ref<engine::Image> TeamSelectionImage, CarSelectionImage;
    ObjRef handIndication;
    std::vector<VsModeTeam> vsTeam;
    std::vector<engine::Ref<engine::Button>> skinButton;

    void awake() override;
    void start() override;
    void onEnable() override;

    void MoveLeft();
    void MoveRight();
    void unlockCar();
    void DontHaveEnoughCoins();
    void ChangeCarSkin(int value);
    // First call: the VS team shown; second call: its vehicle shown, then the level selection.
    void VsModeSelectVehicle();
    void VsModeAssignPlayer();
    void PlayClick();

    // The gun shop.
    void GunsInit();
    void punchase_Gunson();
    void Selectgun(int gun_number);
    void Buy_Gun();
    void punchase_Gunsoff();
};
