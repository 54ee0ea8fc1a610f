#pragma once
#include <string>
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

    // Not in the list above: the showroom's 3D root and the garage camera's object, shown only
    // while the garage is (so the title keeps its own camera), and the shop's "owned" caption.
    ObjRef showroom;
    ObjRef garageCamera;
    ObjRef gunOwnedText;
    // How long the buy message stays up.
    float notEnoughTextSeconds = 2.5f;

    void awake() override;
    void start() override;
    void onEnable() override;
    void onDisable() override;
    void update() override;
    void fixedUpdate() override;

    void MoveLeft();
    void MoveRight();
    void unlockCar();
    void DontHaveEnoughCoins();
    void ChangeCarSkin(int value);
    // First call: the VS team shown; second call: its vehicle shown, then the level selection.
    void VsModeSelectVehicle();
    void VsModeAssignPlayer();
    void PlayClick();
    void UpdateCamPos();
    void Onpointleft_Move();
    void OFFpointleft_Move();
    void OnpointRight_Move();
    void OFFnpointRight_Move();

    // The gun shop.
    void GunsInit();
    void punchase_Gunson();
    void Selectgun(int gun_number);
    void Buy_Gun();
    void punchase_Gunsoff();

    // The skin buttons used now: all of them, in VS the first (count - 2).
    int skinButtonsInUse() const;

private:
    void browse(int dir);
    bool vs() const { return mode == 3; }
    bool owned(int entry) const;
    int priceOf(int entry) const;
    int readCoins() const;
    void showObj(const ObjRef& o, bool on) const;
    void showDetails(int entry, bool on) const;
    void entryState();
    void glideTo(engine::GameObject* target);
    void jumpTo(engine::GameObject* target);
    engine::GameObject* teamCar(int team, int car) const;
    int teamCarNumber(int team, int car) const;
    void markSkin(int skin, int count);
    void showSkinButtons(int count);
    void placeHand();
    void hideMessages();
    void playSound(int n) const;
    void setLabel(const ObjRef& o, const std::string& text) const;
    void tutorialWindow(int window) const;
    PurchaseGuns* gunsOfShown();
    engine::Routine NotEnough();
    engine::Routine HideBuyMessage();
    bool leftHeld_ = false, rightHeld_ = false;
    engine::RoutineId buyMessage_ = 0;
};
