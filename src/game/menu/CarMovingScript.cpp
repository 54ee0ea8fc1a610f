/*
 * Runs the garage: browsing, buying and painting vehicles, the gun shop, and the choice of a team
 * and car for VS. Vehicles and VS teams share one entry numbering for prices, details and unlock
 * keys, in which team t is entry Cars.size() + t. onEnable resets the browsing state for the saved
 * mode, browse moves it, and entryState then offers the entry for play or for sale. In VS the play
 * button works in two steps: VsModeSelectVehicle first fixes the team, then the car, and then
 * starts loading. Camera moves are only requested by the buttons; update carries them out.
 */
#include "game/menu/CarMovingScript.h"

#include <algorithm>
#include <climits>

#include "engine/store/Prefs.h"
#include "engine/ui/Button.h"
#include "engine/vehicle/OrbitCamera.h"
#include "game/audio/SoundManager.h"
#include "game/menu/CarSkinChange.h"
#include "game/menu/MainMenuScript.h"
#include "game/menu/PurchaseGuns.h"
#include "game/menu/Tutorial.h"
#include "game/state/PrefKey.h"
#include "game/state/PrefStrings.h"
#include "game/state/SavedNumbers.h"
#include "game/state/Tags.h"

using engine::GameObject;
using engine::Prefs;

namespace {

// The same number as ModeType::Shooting; it is compared with the saved ModeSelection value held in
// mode.
constexpr int kShooting = 1;
// Limits browsing within a chosen team, and stands in for the number of skins when no skin button
// is in use.
constexpr int kVsTeamCars = 3;
constexpr float kHandHeight = 5.5f;
// A glide closer to its target than this counts as finished.
constexpr float kArrived = 0.001f;
// Numbers passed to SoundManager::PlaySound.
constexpr int kClick = 0, kGunChange = 4, kWindowShown = 5, kWindowHidden = 6, kCamera = 10;
const std::string kFirstGame = "First_Game";
const std::string kVsTeam = "Vs_Selected_Team";
const std::string kVsCar = "Vs_Selected_Car";
const std::string kTeamSkin = "Vs_Mode_Team_Skin";
const std::string kWho = "CarMovingScript";

// Vehicles and teams use the same family of keys: with 8 vehicles, vehicle 2 has the key of entry
// 2 and team 0 that of entry 8.
std::string unlockKey(int entry) { return PrefKey::make(PrefStrings::UnlockCarIndex, entry); }

} // namespace

void CarMovingScript::awake() {
    exposeField("num", [this] { return engine::Value(num); });
    exposeField("carNum", [this] { return engine::Value(carNum); });
    exposeField("BusConter", [this] { return engine::Value(BusConter); });
    exposeField("BusConterVsTeam", [this] { return engine::Value(BusConterVsTeam); });
    exposeField("BusConterVsCar", [this] { return engine::Value(BusConterVsCar); });
    exposeField("carCoinsCont", [this] { return engine::Value(carCoinsCont); });
    exposeField("teamSelected", [this] { return engine::Value(teamSelected); });
    exposeField("count_gun", [this] { return engine::Value(count_gun); });
    exposeField("coins", [this] { return engine::Value(coins); });
    exposeField("mode", [this] { return engine::Value(mode); });
    exposeField("CamMoving", [this] { return engine::Value(CamMoving); });
    // Wraps a method without parameters so that it can be called by name; any arguments sent along
    // are ignored.
    auto op = [this](const std::string& name, void (CarMovingScript::*fn)()) {
        expose(name, [this, fn](const engine::Args&) { (this->*fn)(); });
    };
    op("MoveLeft", &CarMovingScript::MoveLeft);
    op("MoveRight", &CarMovingScript::MoveRight);
    op("unlockCar", &CarMovingScript::unlockCar);
    op("DontHaveEnoughCoins", &CarMovingScript::DontHaveEnoughCoins);
    op("VsModeSelectVehicle", &CarMovingScript::VsModeSelectVehicle);
    op("PlayClick", &CarMovingScript::PlayClick);
    op("GunsInit", &CarMovingScript::GunsInit);
    op("punchase_Gunson", &CarMovingScript::punchase_Gunson);
    op("Buy_Gun", &CarMovingScript::Buy_Gun);
    op("punchase_Gunsoff", &CarMovingScript::punchase_Gunsoff);
    op("Onpointleft_Move", &CarMovingScript::Onpointleft_Move);
    op("OFFpointleft_Move", &CarMovingScript::OFFpointleft_Move);
    op("OnpointRight_Move", &CarMovingScript::OnpointRight_Move);
    op("OFFnpointRight_Move", &CarMovingScript::OFFnpointRight_Move);
    expose("ChangeCarSkin", [this](const engine::Args& a) { ChangeCarSkin(a.empty() ? 0 : a[0].asInt()); });
    expose("Selectgun", [this](const engine::Args& a) { Selectgun(a.empty() ? 0 : a[0].asInt()); });
}

// ---- small helpers

bool CarMovingScript::owned(int entry) const { return Prefs::getInt(unlockKey(entry), 0) == 1; }

// An entry without a listed price costs INT_MAX, so the affordability test in unlockCar fails for
// any smaller balance. A negative listed price counts as 0, because subtracting it would add
// coins.
int CarMovingScript::priceOf(int entry) const {
    if (entry < 0 || entry >= static_cast<int>(CarCoins.size())) {
        engine::Log::warning(kWho + ": no price for entry " + std::to_string(entry) + "; it cannot be bought");
        return INT_MAX;
    }
    return std::max(0, CarCoins[static_cast<size_t>(entry)]);
}

int CarMovingScript::readCoins() const { return SavedNumbers::readClamped(PrefStrings::Coins, 0, INT_MAX, kWho); }

void CarMovingScript::showObj(const ObjRef& o, bool on) const {
    if (GameObject* g = o.get()) g->setActive(on);
}

void CarMovingScript::showDetails(int entry, bool on) const {
    if (entry >= 0 && entry < static_cast<int>(CarDetails.size())) showObj(CarDetails[static_cast<size_t>(entry)], on);
}

void CarMovingScript::setLabel(const ObjRef& o, const std::string& text) const {
    if (GameObject* g = o.get())
        if (auto* t = g->getComponentInChildren<engine::Text>(true)) t->text = text;
}

void CarMovingScript::playSound(int n) const {
    if (soundManager) soundManager->PlaySound(n);
}

// Does nothing once LevelLockFormMode2 is saved as anything but 0, or when the menu or its
// tutorial is missing, so callers can ask for a window without checking first.
void CarMovingScript::tutorialWindow(int window) const {
    if (!mainMenuScript || !mainMenuScript->tutorial) return;
    if (Prefs::getInt(PrefStrings::LevelLockFormMode2, 0) != 0) return;
    mainMenuScript->tutorial->Window(static_cast<Tutorial::WindowType>(window), true);
}

// Only records where to go; update moves the focus there. The position is taken once, so a target
// that moves later is not followed. With no target, a glide under way carries on.
void CarMovingScript::glideTo(GameObject* target) {
    if (!target) return;
    camPos = target->transform().position();
    CamMoving = true;
}

// Puts the focus in place at once and cancels a glide, which would otherwise go on moving it in
// the next update.
void CarMovingScript::jumpTo(GameObject* target) {
    if (!target) return;
    camPos = target->transform().position();
    if (GameObject* focus = CamFocus.get()) focus->transform().setPosition(camPos);
    CamMoving = false;
}

// Finds a car by its place among the children of the team's group object. A bad team, a missing
// group or a bad place gives null, which glideTo and placeHand accept.
GameObject* CarMovingScript::teamCar(int team, int car) const {
    if (team < 0 || team >= static_cast<int>(VsTeamCars.size())) return nullptr;
    GameObject* group = VsTeamCars[static_cast<size_t>(team)].get();
    if (!group) return nullptr;
    const auto& kids = group->transform().children();
    if (car < 0 || car >= static_cast<int>(kids.size())) return nullptr;
    return &kids[static_cast<size_t>(car)]->gameObject();
}

// Looks up the vehicle number that skins and the match use, or -1 when there is none. Callers pass
// the same team and car as to teamCar, so the number list and the group's children have to be in
// the same order.
int CarMovingScript::teamCarNumber(int team, int car) const {
    if (team < 0 || team >= static_cast<int>(vsTeam.size())) return -1;
    const auto& cars = vsTeam[static_cast<size_t>(team)].vsTeamCars;
    if (car < 0 || car >= static_cast<int>(cars.size())) return -1;
    return cars[static_cast<size_t>(car)];
}

// VS leaves out the last two buttons: with six in the row four are used, and with one or two none
// are.
int CarMovingScript::skinButtonsInUse() const {
    const int n = static_cast<int>(skinButton.size());
    return vs() ? std::max(0, n - 2) : n;
}

// The mark is the first child of a button. Buttons from count upwards keep the mark they have, and
// a skin outside the range clears the marks of those below it.
void CarMovingScript::markSkin(int skin, int count) {
    for (int i = 0; i < static_cast<int>(skinButton.size()) && i < count; ++i) {
        engine::Button* b = skinButton[static_cast<size_t>(i)].get();
        if (!b) continue;
        const auto& kids = b->gameObject().transform().children();
        if (!kids.empty()) kids.front()->gameObject().setActive(i == skin);
    }
}

// Buttons from count upwards are hidden, so a count of 0 hides the whole row.
void CarMovingScript::showSkinButtons(int count) {
    for (int i = 0; i < static_cast<int>(skinButton.size()); ++i)
        if (engine::Button* b = skinButton[static_cast<size_t>(i)].get()) b->gameObject().setActive(i < count);
}

// The hand floats above the chosen team car and takes over its rotation. It is placed again after
// every step between cars, since it does not follow by itself.
void CarMovingScript::placeHand() {
    GameObject* hand = handIndication.get();
    GameObject* car = teamCar(BusConterVsTeam, BusConterVsCar);
    if (!hand || !car) return;
    hand->transform().setPositionAndRotation(car->transform().position() + engine::Vector3::up() * kHandHeight,
                                             car->transform().rotation());
}

void CarMovingScript::hideMessages() {
    showObj(DontEnoughCoinText, false);
    showObj(DontHaveEnoughCoin, false);
    // The timer is stopped along with the text; left running, it could hide a later message before
    // its time. Zero in buyMessage_ means that no timer is running.
    if (buyMessage_) stopRoutine(buyMessage_);
    buyMessage_ = 0;
}

// The stored skin of a vehicle, as an index of the skin buttons in use (a bad value warns and
// marks button 0).
static int storedSkin(int mode, int vehicle, int buttons) {
    // At least one button is assumed, so that the range of valid skins is not empty when no skin
    // button is in use.
    return CarSkinChange::savedSkin(CarSkinChange::skinKey(mode, vehicle), std::max(buttons, 1));
}

// Looks the guns up again at each call, because browsing changes num. In VS num lies past the end
// of Cars, so the result is null and callers have to test it.
PurchaseGuns* CarMovingScript::gunsOfShown() {
    purchaseGuns = nullptr;
    if (num >= 0 && num < static_cast<int>(Cars.size()))
        if (GameObject* car = Cars[static_cast<size_t>(num)].get())
            purchaseGuns = car->getComponentInChildren<PurchaseGuns>(true);
    return purchaseGuns.get();
}

// ---- lifecycle

void CarMovingScript::start() {
    const int cars = static_cast<int>(Cars.size());
    // The first vehicle and the first team cost nothing, so browsing starts on an owned entry in
    // either case. With 8 vehicles these are entries 0 and 8.
    Prefs::setMany({{unlockKey(0), 1}, {unlockKey(cars), 1}});
    coins = readCoins();
    if (coinsText) coinsText->text = std::to_string(coins);
    showObj(CarCoinTextObject, false);
    showObj(BuyCarButton, false);
    showObj(unlockButton, false);
    showObj(playButton, true);
    // The searches below only fill references that are still empty; one that was set beforehand is
    // kept.
    if (!purchaseGuns) purchaseGuns = engine::Runtime::get().findObjectOfType<PurchaseGuns>(true);
    if (!soundManager)
        if (GameObject* s = engine::findWithTag(Tags::Sound)) soundManager = s->getComponent<::SoundManager>();
    if (!EnvSelection && mainMenuScript) EnvSelection = mainMenuScript->EnviorenmnetPanel;
    Prefs::setInt(PrefStrings::SelectedBus, 0);
}

void CarMovingScript::onEnable() {
    // Looked up here as well as in start, so that sounds work whichever of the two runs first.
    if (!soundManager)
        if (GameObject* s = engine::findWithTag(Tags::Sound)) soundManager = s->getComponent<::SoundManager>();
    // Read again at each opening: the skin keys and the gun shop checks below and in later clicks
    // use this copy.
    mode = Prefs::getInt(PrefStrings::ModeSelection, 0);
    if (Prefs::getInt(kFirstGame, 0) == 0) Prefs::setInt(kFirstGame, 1);
    GunsInit();
    // A shop or message left open when the garage was last closed is closed again.
    showObj(purchase_gun_panel, false);
    showObj(all_buttons, true);
    hideMessages();

    showObj(handIndication, false);
    // Everything goes back to the first entry. The VS branch then moves num and carCoinsCont on to
    // the first team's entry, while carNum stays a plain team index.
    BusConter = BusConterVsTeam = BusConterVsCar = num = carNum = carCoinsCont = 0;
    teamSelected = false;
    engine::OrbitCamera* cam = camController.get();
    const int cars = static_cast<int>(Cars.size());
    if (vs()) {
        if (TeamSelectionImage) TeamSelectionImage->gameObject().setActive(true);
        if (CarSelectionImage) CarSelectionImage->gameObject().setActive(false);
        for (auto& c : Cars) showObj(c, false);
        for (auto& t : VsTeamCars) showObj(t, true);
        // Painting in VS needs a team, so the buttons stay hidden until VsModeSelectVehicle has
        // fixed one.
        showSkinButtons(0);
        num = carCoinsCont = cars;
        // A jump rather than a glide, so that the garage does not open with the camera travelling
        // from wherever it was left.
        jumpTo(VsTeamCars.empty() ? nullptr : VsTeamCars[0].get());
        camMovingSpeed = 35;
        if (cam) {
            cam->pitch = 20;
            cam->distance = 27.5f;
        }
        setLabel(playButton, "Choose team");
    } else {
        if (TeamSelectionImage) TeamSelectionImage->gameObject().setActive(false);
        if (CarSelectionImage) CarSelectionImage->gameObject().setActive(true);
        for (auto& t : VsTeamCars) showObj(t, false);
        for (auto& c : Cars) showObj(c, true);
        showSkinButtons(static_cast<int>(skinButton.size()));
        // Vehicle 0 is the one shown on opening, matching the counters reset above.
        markSkin(storedSkin(mode, 0, skinButtonsInUse()), skinButtonsInUse());
        jumpTo(Cars.empty() ? nullptr : Cars[0].get());
        camMovingSpeed = 10;
        if (cam) {
            cam->yaw = 215;
            cam->pitch = 20;
            cam->distance = 15;
        }
        setLabel(playButton, "Select");
    }
    showObj(CarCoinTextObject, false);
    showObj(BuyCarButton, false);
    showObj(unlockButton, false);
    showObj(playButton, true);
    // Only the entry shown keeps its details up (an earlier visit may have left another one).
    for (int n = 0; n < static_cast<int>(CarDetails.size()); ++n) showDetails(n, n == num);
    // Entry 0 is the starting choice in VS too; entryState and later VsModeAssignPlayer replace
    // it.
    Prefs::setInt(PrefStrings::SelectedBus, 0);
    // Last, so only the vehicles of this mode paint themselves as they appear.
    showObj(showroom, true);
    showObj(garageCamera, true);
}

void CarMovingScript::onDisable() {
    showObj(showroom, false);
    showObj(garageCamera, false);
    hideMessages();
    // A glide cut short by closing must not resume at the next opening.
    CamMoving = false;
}

void CarMovingScript::update() {
    if (CamMoving) {
        if (GameObject* focus = CamFocus.get()) {
            // Menus run on real time: the glide goes on whatever the game's time scale.
            const engine::Vector3 at = engine::Vector3::moveTowards(
                focus->transform().position(), camPos, camMovingSpeed * engine::Time::unscaledDeltaTime());
            focus->transform().setPosition(at);
            // moveTowards does not overshoot, so the focus reaches the target and this test ends
            // the glide.
            if (engine::Vector3::distance(at, camPos) < kArrived) CamMoving = false;
        } else {
            // With nothing to move, the request is dropped instead of being tried again at every
            // update.
            CamMoving = false;
        }
    }
    // The arrows have no pointer-down event of their own: their held state tints them.
    auto held = [](const engine::Image* img) {
        const engine::Button* b = img ? img->gameObject().getComponent<engine::Button>() : nullptr;
        return b && b->held();
    };
    const bool l = held(Left_move.get()), r = held(Right_Move.get());
    // The tint changes only when the held state differs from that of the previous update, so
    // holding an arrow calls its handler once, and letting go calls the other one once.
    if (l != leftHeld_) l ? Onpointleft_Move() : OFFpointleft_Move();
    if (r != rightHeld_) r ? OnpointRight_Move() : OFFnpointRight_Move();
    leftHeld_ = l;
    rightHeld_ = r;
}

// The turn advances by a fixed angle per call, so running it on the physics step keeps its speed
// independent of the frame rate.
void CarMovingScript::fixedUpdate() { UpdateCamPos(); }

// ---- browsing

void CarMovingScript::entryState() {
    // Expects num to be the entry now shown already, and the price tag and buy button to be
    // hidden: the owned branch does not hide them, browse does so before calling.
    const bool have = owned(num);
    if (have) {
        // In VS this stores the team's entry number for the time being; VsModeAssignPlayer
        // replaces it with a real vehicle number before the match loads.
        Prefs::setInt(PrefStrings::SelectedBus, num);
        showObj(unlockButton, false);
        showObj(playButton, true);
    } else {
        const int price = priceOf(num);
        showObj(BuyCarButton, true);
        showObj(CarCoinTextObject, true);
        if (GameObject* t = CarCoinTextObject.get()) {
            // The tag's text, or that of its "Value" when it also carries a caption.
            engine::Text* text = t->getComponent<engine::Text>();
            if (engine::Transform* v = text ? nullptr : t->transform().find("Value")) text = v->gameObject().getComponent<engine::Text>();
            if (text) text->text = std::to_string(price);
        }
        // The same price as on the tag, both from priceOf, which is also what unlockCar charges.
        setLabel(BuyCarButton, "Buy " + std::to_string(price));
        showObj(unlockButton, true);
        showObj(playButton, false);
    }
    // The gun shop is for Shooting only, as on opening.
    if (!vs() && mode == kShooting) showObj(gunselection, have);
}

void CarMovingScript::MoveRight() { browse(+1); }

void CarMovingScript::MoveLeft() { browse(-1); }

// One step along the garage (dir +1 right, -1 left): the cars stop at both ends, a chosen VS
// team's three cars too, and the VS teams wrap round.
void CarMovingScript::browse(int dir) {
    const int cars = static_cast<int>(Cars.size());
    if (!vs()) {
        // With 8 vehicles a step right is refused at 7 and a step left at 0, which keeps carNum +
        // dir inside Cars below.
        if (dir > 0 ? BusConter >= cars - 1 : BusConter <= 0) return;
        playSound(kClick);
        hideMessages();
        showObj(BuyCarButton, false);
        showObj(CarCoinTextObject, false);
        // These lines still work from the old num and carNum, hence the added dir; the counters
        // move only afterwards.
        showDetails(num, false);
        showDetails(num + dir, true);
        glideTo(Cars[static_cast<size_t>(carNum + dir)].get());
        // Has to come before entryState, which reads num. Outside VS these three and BusConter
        // hold the same index once the step is complete.
        num += dir, carNum += dir, carCoinsCont += dir;
        entryState();
        BusConter += dir;
        // The skin is looked up by BusConter, so the mark is set after that counter has moved.
        markSkin(storedSkin(mode, BusConter, skinButtonsInUse()), skinButtonsInUse());
        return;
    }
    if (teamSelected) {
        // The cars are numbered 0 to 2: a step right is refused at 2 and a step left at 0.
        // Ownership is not checked again, as the whole team was owned when it was chosen.
        if (dir > 0 ? BusConterVsCar > kVsTeamCars - 2 : BusConterVsCar <= 0) return;
        playSound(kClick);
        showObj(BuyCarButton, false);
        showObj(CarCoinTextObject, false);
        BusConterVsCar += dir;
        glideTo(teamCar(BusConterVsTeam, BusConterVsCar));
        placeHand();
        // Skins are saved under the car's vehicle number, not under its place in the team.
        markSkin(storedSkin(mode, teamCarNumber(BusConterVsTeam, BusConterVsCar), skinButtonsInUse()),
                 skinButtonsInUse());
        return;
    }
    const int teams = static_cast<int>(VsTeamCars.size());
    if (teams == 0) return;
    playSound(kClick);
    playSound(kCamera);
    hideMessages();
    showObj(BuyCarButton, false);
    showObj(CarCoinTextObject, false);
    showDetails(num, false);
    // Adding teams before the remainder keeps the left operand from going below zero. With 5
    // teams, a step left from 0 gives (0 - 1 + 5) % 5 = 4, and a step right from 4 gives 10 % 5 =
    // 0.
    BusConterVsTeam = (BusConterVsTeam + dir + teams) % teams;
    carNum = BusConterVsTeam;
    // Prices, details and unlock keys list the teams after the vehicles, so with 8 vehicles team 2
    // is entry 10.
    num = carCoinsCont = cars + BusConterVsTeam;
    showDetails(num, true);
    glideTo(VsTeamCars[static_cast<size_t>(carNum)].get());
    entryState();
}

// Turns the camera towards the bearing of the team being browsed, 1.5 degrees per call. Once a
// team is chosen the yaw is no longer touched here.
void CarMovingScript::UpdateCamPos() {
    if (!vs() || teamSelected) return;
    engine::OrbitCamera* cam = camController.get();
    if (!cam) return;
    float& y = cam->yaw;
    switch (BusConterVsTeam) {
    case 0:
        // The two tests run one after the other: from 89 the first gives 90.5 and the second takes
        // it back to 89. The yaw thus comes to rest within one step of the bearing.
        if (y < 90) y += 1.5f;
        // Coming from team 4 the yaw stands at 360, which is the same direction as 0. Restarting
        // at 0 makes the camera turn 90 degrees onwards instead of 270 back.
        if (y > 90) y = y >= 360 ? 0 : y - 1.5f;
        break;
    case 1:
    case 2:
        if (y < 180) y += 1.5f;
        if (y > 180) y -= 1.5f;
        break;
    case 3:
        if (y < 270) y += 1.5f;
        if (y > 270) y -= 1.5f;
        break;
    case 4:
        // The bearing is 360, approached by the shorter way: from 270 the yaw climbs, while from
        // team 0's 90 it falls to 0 and the next line turns that into 360.
        if (y < 360) y = (y > 0 && y < 95) ? y - 1.5f : y + 1.5f;
        if (y <= 0) y = 360;
        break;
    default:
        break;
    }
}

// ---- buying

void CarMovingScript::unlockCar() {
    playSound(kClick);
    // Never charged twice: an entry already owned is not for sale.
    if (owned(num)) return;
    // The saved balance is charged, not the copy left from opening the garage, and coins is
    // brought up to date even if the purchase fails.
    coins = readCoins();
    const int price = priceOf(num);
    // An exact balance is enough: 500 coins for a price of 500 leave 0.
    if (coins >= price) {
        coins -= price;
        if (coinsText) coinsText->text = std::to_string(coins);
        showObj(unlockButton, false);
        // Payment, ownership and selection are handed over in one call, so the coins are not saved
        // apart from the unlock they paid for.
        Prefs::setMany({{PrefStrings::SelectedBus, num}, {unlockKey(num), 1}, {PrefStrings::Coins, coins}});
        showObj(playButton, true);
        showObj(CarCoinTextObject, false);
        showObj(BuyCarButton, false);
        if (!vs() && mode == kShooting) showObj(gunselection, true);
        hideMessages();
    } else {
        showObj(DontEnoughCoinText, true);
        // A further press restarts the wait, so the message stays for its full time after the last
        // press.
        if (buyMessage_) stopRoutine(buyMessage_);
        buyMessage_ = startRoutine(HideBuyMessage());
    }
}

engine::Routine CarMovingScript::HideBuyMessage() {
    co_await engine::waitSeconds(notEnoughTextSeconds);
    showObj(DontEnoughCoinText, false);
    // Marks the timer as finished, so that hideMessages does not try to stop it.
    buyMessage_ = 0;
}

void CarMovingScript::DontHaveEnoughCoins() {
    // carCoinsCont is kept equal to num, so this checks the entry on show.
    if (readCoins() < priceOf(carCoinsCont)) {
        showObj(DontHaveEnoughCoin, true);
        startRoutine(NotEnough());
    }
}

engine::Routine CarMovingScript::NotEnough() {
    co_await engine::waitSeconds(1);
    showObj(DontHaveEnoughCoin, false);
}

// ---- skins

void CarMovingScript::ChangeCarSkin(int value) {
    const int buttons = skinButtonsInUse();
    // The upper limit applies only when skin buttons are in use; a negative number is refused
    // either way.
    if (value < 0 || (buttons > 0 && value >= buttons)) {
        engine::Log::warning(kWho + ": no skin " + std::to_string(value) + "; the paint stays");
        return;
    }
    if (vs()) {
        const int teams = static_cast<int>(vsTeam.size());
        if (teams == 0) return;
        // The team saved by VsModeSelectVehicle is painted. If that value is out of range the team
        // on show is used, clamped because browsing counts VsTeamCars and this list may be
        // shorter.
        const int team = SavedNumbers::read(kVsTeam, 0, teams - 1, std::clamp(BusConterVsTeam, 0, teams - 1), kWho);
        for (int car : vsTeam[static_cast<size_t>(team)].vsTeamCars) {
            // One choice paints the whole team, so it is saved under every car's number.
            // CheckCarSkin is given no skin, so the save has to come before it.
            Prefs::setInt(CarSkinChange::skinKey(mode, car), value);
            // VsTeamSkins is indexed by vehicle number, not by the place in the team; a number
            // without an entry is still saved but not repainted here.
            if (car >= 0 && car < static_cast<int>(VsTeamSkins.size()))
                if (CarSkinChange* skin = VsTeamSkins[static_cast<size_t>(car)].get()) skin->CheckCarSkin();
        }
        markSkin(storedSkin(mode, teamCarNumber(BusConterVsTeam, BusConterVsCar), buttons), buttons);
        return;
    }
    Prefs::setInt(CarSkinChange::skinKey(mode, BusConter), value);
    if (BusConter >= 0 && BusConter < static_cast<int>(CarSkins.size()))
        if (CarSkinChange* skin = CarSkins[static_cast<size_t>(BusConter)].get()) skin->CheckCarSkin();
    markSkin(storedSkin(mode, BusConter, buttons), buttons);
}

// ---- VS choice

void CarMovingScript::VsModeSelectVehicle() {
    if (!vs()) return; // the menu hands over only in VS
    if (!teamSelected) {
        // The play button shows only for a team that is owned; a call by name is held to that.
        if (!owned(num)) return;
        if (TeamSelectionImage) TeamSelectionImage->gameObject().setActive(false);
        if (CarSelectionImage) CarSelectionImage->gameObject().setActive(true);
        // ChangeCarSkin and VsModeAssignPlayer read the team back from this key, so it is saved
        // before skins and cars are offered.
        Prefs::setInt(kVsTeam, BusConterVsTeam);
        if (engine::OrbitCamera* cam = camController.get()) cam->distance = 23;
        camMovingSpeed = 15;
        showObj(handIndication, true);
        glideTo(teamCar(BusConterVsTeam, BusConterVsCar));
        placeHand();
        const int buttons = skinButtonsInUse();
        showSkinButtons(buttons);
        markSkin(storedSkin(mode, teamCarNumber(BusConterVsTeam, BusConterVsCar), buttons), buttons);
        // From here on browse steps through the team's cars, UpdateCamPos leaves the yaw alone,
        // and the next press takes the branch below. onEnable resets it.
        teamSelected = true;
        setLabel(playButton, "Drive this car");
        return;
    }
    // Has to be saved first, since VsModeAssignPlayer reads the car from this key, and the scene
    // load comes last so that the final values are stored by then.
    Prefs::setInt(kVsCar, BusConterVsCar);
    VsModeAssignPlayer();
    if (mainMenuScript) mainMenuScript->Mode3SceneLoad();
}

void CarMovingScript::VsModeAssignPlayer() {
    const int teams = static_cast<int>(vsTeam.size());
    if (teams == 0) {
        engine::Log::warning(kWho + ": no VS teams to choose from");
        return;
    }
    // A saved team or car outside the lists falls back to 0, so the lookups below stay in range
    // and teamCarNumber does not return -1.
    const int team = SavedNumbers::read(kVsTeam, 0, teams - 1, 0, kWho);
    const int cars = static_cast<int>(vsTeam[static_cast<size_t>(team)].vsTeamCars.size());
    if (cars == 0) return;
    const int car = SavedNumbers::read(kVsCar, 0, cars - 1, 0, kWho);
    const int number = teamCarNumber(team, car);
    const int buttons = skinButtonsInUse() > 0 ? skinButtonsInUse() : kVsTeamCars;
    const int skin = CarSkinChange::savedSkin(CarSkinChange::skinKey(3, number), buttons);
    // The match gets the vehicle's own number here: if team 1 lists vehicles 3, 4 and 5, car 2
    // stores 5 in place of the team's entry number.
    Prefs::setMany({{kTeamSkin, skin}, {PrefStrings::SelectedBus, number}});
}

void CarMovingScript::PlayClick() {
    playSound(kClick);
    showObj(EnvSelection, true);
    gameObject().setActive(false);
}

// ---- arrows

void CarMovingScript::Onpointleft_Move() {
    if (Left_move) Left_move->color = engine::Color::red();
}
void CarMovingScript::OFFpointleft_Move() {
    if (Left_move) Left_move->color = engine::Color::white();
}
void CarMovingScript::OnpointRight_Move() {
    if (Right_Move) Right_Move->color = engine::Color::red();
}
void CarMovingScript::OFFnpointRight_Move() {
    if (Right_Move) Right_Move->color = engine::Color::white();
}

// ---- gun shop

void CarMovingScript::GunsInit() {
    // Reads the saved mode itself, so it does not depend on onEnable having set mode. A number
    // outside 0 to 3 leaves the shop button as it is.
    switch (Prefs::getInt(PrefStrings::ModeSelection, 0)) {
    case 1: showObj(gunselection, true); break;
    case 0:
    case 2:
    case 3: showObj(gunselection, false); break;
    default: break;
    }
}

void CarMovingScript::punchase_Gunson() {
    playSound(kWindowShown);
    showObj(purchase_gun_panel, true);
    // The garage buttons stay hidden while the shop is open; punchase_Gunsoff brings them back.
    showObj(all_buttons, false);
    hideMessages();
    tutorialWindow(static_cast<int>(Tutorial::WindowType::selectGun1));
}

void CarMovingScript::Selectgun(int gun_number) {
    // May be null when the shown entry has no guns; the price and the buttons are still updated
    // then.
    PurchaseGuns* guns = gunsOfShown();
    const int prices = static_cast<int>(coins_guns.size());
    if (gun_number < 0 || gun_number >= prices) {
        engine::Log::warning(kWho + ": no gun " + std::to_string(gun_number) + " in the shop");
        return;
    }
    const int price = coins_guns[static_cast<size_t>(gun_number)];
    if (gunscoins) gunscoins->text = std::to_string(price);
    if (guns) {
        // Shows the gun on the vehicle even when it is not owned, as a preview that
        // punchase_Gunsoff takes off again.
        guns->showOnly(gun_number);
        guns->GenrateParticals(PurchaseGuns::ParticelsType::Change, gun_number);
    }
    // Remembered as the gun that Buy_Gun charges for and that closing the shop checks.
    count_gun = gun_number;
    // Guns are owned per vehicle, so one bought for vehicle 0 is still for sale on vehicle 1.
    const bool have = PurchaseGuns::owned(gun_number, num);
    // Looking at a gun that is not owned leaves the saved choice alone; Buy_Gun makes it the
    // choice once it is paid for.
    if (have) Prefs::setInt(PrefStrings::SelectedGun, gun_number);
    showObj(gun_buy_button, !have);
    showObj(gunOwnedText, have);
    setLabel(gun_buy_button, "Buy " + std::to_string(price));
    playSound(kGunChange);
    tutorialWindow(static_cast<int>(Tutorial::WindowType::purcheseGun1));
}

void CarMovingScript::Buy_Gun() {
    PurchaseGuns* guns = gunsOfShown();
    coins = readCoins();
    // Guards the price lookup below against a count_gun that no longer fits the list.
    const bool known = count_gun >= 0 && count_gun < static_cast<int>(coins_guns.size());
    // Never charged twice for a gun this vehicle already has.
    if (known && !PurchaseGuns::owned(count_gun, num)) {
        const int price = std::max(0, coins_guns[static_cast<size_t>(count_gun)]);
        // With too few coins nothing is charged or saved, and the buy button stays.
        if (coins >= price) {
            coins -= price;
            if (coinsText) coinsText->text = std::to_string(coins);
            // The coins, the unlock for this gun on this vehicle and the choice are handed over in
            // one call, so the payment is not saved without the gun.
            Prefs::setMany({{PrefStrings::Coins, coins},
                            {PrefKey::make(PrefStrings::UnlockGun, count_gun, num), 1},
                            {PrefStrings::SelectedGun, count_gun}});
            showObj(gun_buy_button, false);
            showObj(gunOwnedText, true);
            if (guns) guns->GenrateParticals(PurchaseGuns::ParticelsType::Purchese, count_gun);
            playSound(kGunChange);
        }
    }
    // Reached whether or not a gun was bought, so the tutorial moves on in either case.
    tutorialWindow(static_cast<int>(Tutorial::WindowType::gunSelectionBack));
}

void CarMovingScript::punchase_Gunsoff() {
    playSound(kWindowHidden);
    PurchaseGuns* guns = gunsOfShown();
    showObj(purchase_gun_panel, false);
    showObj(all_buttons, true);
    if (guns) {
        // Clears the preview first, then puts back the last gun looked at if this vehicle owns it.
        // After a preview that was not bought, no gun is shown, even if the vehicle owns another
        // one.
        guns->hideAll();
        if (PurchaseGuns::owned(count_gun, num)) guns->showOnly(count_gun);
    }
    tutorialWindow(static_cast<int>(Tutorial::WindowType::carSelectionNext));
}
