#include "content/GarageBuilder.h"

#include <map>
#include <memory>
#include <string>

#include "content/CanvasElements.h"
#include "content/ContentLibrary.h"
#include "content/GunModel.h"
#include "content/SceneParts.h"
#include "content/SkinPaints.h"
#include "content/VehicleData.h"
#include "content/VehicleFactory.h"
#include "content/VehicleModel.h"
#include "engine/core/Engine.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/MeshPrimitives.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/SkinTexture.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/vehicle/OrbitCamera.h"
#include "game/menu/CarMovingScript.h"
#include "game/menu/CarSkinChange.h"
#include "game/menu/MainMenuScript.h"
#include "game/menu/PurchaseGuns.h"
#include "game/menu/ShowCoins.h"
#include "game/menu/ShowroomCulling.h"

using namespace engine;

namespace {

// The showroom stands well away from the menu's intro at the origin.
const Vector3 kShowroom{0, 0, -300};
constexpr float kCarSpacing = 12;  // metres between garage vehicles along the row
constexpr float kOpeningYaw = 215; // the garage camera's yaw when it opens outside VS
constexpr float kCarHeading = 70;  // the row's cars show their front and left side to the camera
constexpr float kTeamRadius = 14;  // VS groups stand this far from the centre
constexpr float kTeamSpread = 4.4f; // metres between the cars of a group
constexpr float kPairOffset = 7.5f; // teams 1 and 2 share a side and stand apart along it
constexpr float kCameraDepth = 10;  // above the menu's own camera
const char* const kGunNames[] = {"Light gun", "Twin gun", "Heavy gun"};

const Color kPanel{0.05f, 0.06f, 0.09f, 0.78f};
const Color kOrange{0.9f, 0.45f, 0.1f, 1};
const Color kGreen{0.15f, 0.6f, 0.25f, 1};
const Color kGrey{0.25f, 0.28f, 0.34f, 0.95f};

Prefab sparkBurst(const char* name, int count) {
    return Prefab{name, {}, Quaternion::identity(), [count](GameObject& root) {
                      auto& fx = root.addComponent<ParticleSystem>();
                      fx.applyPreset(ParticleSystem::Preset::Sparks);
                      fx.emitting = false;
                      fx.burst = count;
                  }};
}

struct ShowCar {
    GameObject* root = nullptr;
    CarSkinChange* skin = nullptr;
};

// A showroom vehicle: only its look (body in its paint, cabin, wheels, its three gun
// models), no physics, standing on the floor.
ShowCar showroomCar(GameObject& parent, const std::string& name, const VehicleData& d, int carindex, int garageIndex) {
    const float l = d.bodySize.z, hb = d.bodySize.y * 0.55f;
    const float rootY = VehicleModel::rootHeight(d); // where the match car's root rides
    GameObject& root = child(parent, name);

    auto paint = std::make_shared<Material>();
    const auto& skins = SkinPaints::forVehicle(d);
    paint->setMainTexture(skins.front());
    GameObject& model = child(root, "Model", {0, rootY, 0});
    // Headless, nothing draws the showroom: its cars keep their parts, not their meshes.
    const bool standIn = !RenderSystem::drawing();
    VehicleModel::addBody(model, d, paint, {}, standIn);
    VehicleModel::addStillWheels(model, d, standIn);

    auto& skin = root.addComponent<CarSkinChange>();
    skin.player = true;
    skin.carindex = carindex;
    skin.carMaterial = paint;
    skin.carSkins = skins;

    if (garageIndex >= 0) {
        auto& guns = root.addComponent<PurchaseGuns>();
        guns.carNum = garageIndex;
        guns.particalsChange = sparkBurst("GunChangeSparks", 12);
        guns.particalsPurchase = sparkBurst("GunPurchaseSparks", 40);
        for (int k = 0; k < VehicleFactory::kGunKinds; ++k) {
            GameObject& gun = child(root, "Gun" + std::to_string(k), {0, rootY + hb * 0.5f, l * 0.2f});
            GunModel::build(gun, d.gun, k);
            gun.setActive(false);
            guns.guns.emplace_back(gun);
        }
    }
    return {&root, &skin};
}

// ---- canvas helpers

GameObject& box(GameObject& parent, const std::string& name, float x, float y, float w, float h, Color fill) {
    GameObject& o = CanvasElements::rect(name, parent, x, y, w, h);
    if (fill.a > 0) o.addComponent<Image>().color = fill;
    return o;
}

// Pins an element to a point of its parent (fractions: 0,0 bottom left, 1,1 top right), its
// position then counted from there, so the screen holds together at any window shape.
GameObject& pin(GameObject& o, float ax, float ay) {
    auto* r = o.getComponent<RectTransform>();
    r->anchorMin = r->anchorMax = {ax, ay};
    return o;
}

GameObject& stretch(GameObject& o) {
    auto* r = o.getComponent<RectTransform>();
    r->anchorMin = {0, 0};
    r->anchorMax = {1, 1};
    r->sizeDelta = {0, 0};
    return o;
}

Text& label(GameObject& o, const std::string& text, float size, Color color = Color::white()) {
    auto& t = o.addComponent<Text>();
    t.text = text;
    t.fontSize = size;
    t.color = color;
    return t;
}

Button& button(GameObject& parent, const std::string& name, float x, float y, float w, float h, Color fill,
               const std::string& text, float size, std::function<void()> fn) {
    GameObject& o = box(parent, name, x, y, w, h, fill);
    // The words sit on a child: the canvas labels a button without one by its object name.
    label(CanvasElements::rect("Label", o, 0, 0, w, h), text, size);
    auto& b = o.addComponent<Button>();
    b.addListener(std::move(fn));
    return b;
}

std::string withUnit(float v, const char* unit) { return std::to_string(static_cast<int>(v + 0.5f)) + unit; }

GameObject& carDetails(GameObject& parent, int n, const VehicleData& d) {
    GameObject& p = pin(box(parent, "CarDetails" + std::to_string(n), 170, 180, 300, 170, kPanel), 0, 0);
    label(box(p, "Name", 0, 55, 280, 40, Color::clear()), d.name, 30);
    label(box(p, "Speed", 0, 12, 280, 30, Color::clear()), "Top speed " + withUnit(d.maxSpeed, " km/h"), 21);
    label(box(p, "Armour", 0, -20, 280, 30, Color::clear()), "Armour " + withUnit(d.health, ""), 21);
    label(box(p, "Weight", 0, -52, 280, 30, Color::clear()), "Weight " + withUnit(d.mass, " kg"), 21);
    p.setActive(false);
    return p;
}

GameObject& teamDetails(GameObject& parent, int n, int t, const std::vector<const VehicleData*>& cars) {
    GameObject& p = pin(box(parent, "CarDetails" + std::to_string(n), 170, 180, 300, 170, kPanel), 0, 0);
    label(box(p, "Name", 0, 55, 280, 40, Color::clear()), "Team " + std::to_string(t + 1), 30);
    for (size_t i = 0; i < cars.size(); ++i)
        label(box(p, "Car" + std::to_string(i), 0, 12 - 32.0f * static_cast<float>(i), 280, 30, Color::clear()),
              cars[i] ? cars[i]->name : "-", 21);
    p.setActive(false);
    return p;
}

} // namespace

GarageBuilder::Parts GarageBuilder::build(MenuScene& scene) {
    const ContentLibrary& content = ContentLibrary::current();
    const VehicleData::Catalog& catalog = content.vehicles;
    const int garageCount = static_cast<int>(catalog.garage.size());
    auto vehicleByNumber = [&](int n) -> const VehicleData* {
        if (n >= 0 && n < garageCount) return &catalog.garage[static_cast<size_t>(n)];
        const int v = n - garageCount;
        if (v >= 0 && v < static_cast<int>(catalog.vs.size())) return &catalog.vs[static_cast<size_t>(v)];
        return nullptr;
    };

    // ---- the 3D showroom
    GameObject& showroom = GameObject::create("Showroom");
    showroom.transform().setPosition(kShowroom);
    GameObject& floor = child(showroom, "Floor", {0, -0.1f, 0});
    floor.addComponent<MeshFilter>().mesh = MeshPrimitives::box({600, 0.2f, 600});
    floor.addComponent<MeshRenderer>().color = {0.22f, 0.23f, 0.26f, 1};
    GameObject& focus = child(showroom, "CamFocus");

    GameObject* panelObj = nullptr;
    CarMovingScript* garage = nullptr;
    GameObject& canvas = *scene.canvas;
    GameObject& panel = stretch(CanvasElements::rect("GaragePanel", canvas, 0, 0, 1280, 720));
    panelObj = &panel;
    garage = &panel.addComponent<CarMovingScript>();
    garage->mainMenuScript = scene.menu;
    garage->showroom = &showroom;
    garage->CamFocus = &focus;

    // The row runs across the garage camera's view (its right at the opening yaw), so the next
    // car waits at the side of the picture, never between the camera and the car shown.
    const Vector3 rowStep = Quaternion::euler(0, kOpeningYaw, 0) * Vector3::right();
    GameObject& row = child(showroom, "GarageCars");
    for (int v = 0; v < garageCount; ++v) {
        ShowCar car = showroomCar(row, "Car" + std::to_string(v), catalog.garage[static_cast<size_t>(v)], v, v);
        car.root->transform().setLocalPosition(rowStep * ((static_cast<float>(v) - (garageCount - 1) * 0.5f) * kCarSpacing));
        car.root->transform().setLocalRotation(Quaternion::euler(0, kCarHeading, 0));
        garage->Cars.emplace_back(*car.root);
        garage->CarSkins.emplace_back(*car.skin);
    }

    // VS teams around the centre, each on the side the camera turns to for it.
    const float teamYaw[] = {90, 180, 180, 270, 0};
    const float teamSide[] = {0, -1, 1, 0, 0};
    GameObject& teams = child(showroom, "VsTeams");
    garage->VsTeamSkins.resize(static_cast<size_t>(garageCount) + catalog.vs.size());
    const auto& vsTeams = content.vs.teams;
    for (size_t t = 0; t < vsTeams.size(); ++t) {
        const float yaw = teamYaw[t % 5];
        const Quaternion look = Quaternion::euler(0, yaw, 0);
        const Vector3 ahead = look * Vector3::forward(), side = look * Vector3::right();
        GameObject& group = child(teams, "VsTeam" + std::to_string(t),
                                  ahead * kTeamRadius + side * (teamSide[t % 5] * kPairOffset));
        // Facing the camera, which looks along `ahead`.
        group.transform().setLocalRotation(Quaternion::euler(0, yaw + 180, 0));
        VsModeTeam record;
        for (int i = 0; i < 3; ++i) {
            const int number = vsTeams[t][static_cast<size_t>(i)];
            record.vsTeamCars.push_back(number);
            const VehicleData* d = vehicleByNumber(number);
            if (!d) continue; // the content check keeps numbers in range
            ShowCar car = showroomCar(group, "TeamCar" + std::to_string(i), *d, number, -1);
            // The group faces the camera, so its +x is the picture's left: child 0 stands there.
            car.root->transform().setLocalPosition({(1 - static_cast<float>(i)) * kTeamSpread, 0, 0});
            car.root->transform().setLocalRotation(Quaternion::euler(0, 20.0f * static_cast<float>(1 - i), 0));
            garage->VsTeamSkins[static_cast<size_t>(number)] = car.skin;
        }
        garage->VsTeamCars.emplace_back(group);
        garage->vsTeam.push_back(record);
    }

    auto& culling = showroom.addComponent<ShowroomCulling>();
    culling.focus = &focus;
    for (auto& c : garage->Cars) culling.cars.push_back(c);
    for (auto& t : garage->VsTeamCars)
        for (Transform* car : t->transform().children()) culling.cars.emplace_back(car->gameObject());

    GameObject& hand = child(showroom, "HandIndication");
    hand.addComponent<MeshFilter>().mesh = MeshPrimitives::box({0.7f, 0.7f, 0.7f});
    hand.addComponent<MeshRenderer>().color = {1, 0.85f, 0.1f, 1};
    GameObject& handTip = child(hand, "Tip", {0, -0.7f, 0});
    handTip.addComponent<MeshFilter>().mesh = MeshPrimitives::box({0.3f, 0.7f, 0.3f});
    handTip.addComponent<MeshRenderer>().color = {1, 0.85f, 0.1f, 1};
    hand.setActive(false);
    garage->handIndication = &hand;

    // The orbit camera, drawn over the menu's while the garage is open.
    GameObject& camObj = GameObject::create("GarageCamera");
    auto& cam = camObj.addComponent<Camera>();
    cam.depth = kCameraDepth;
    cam.fieldOfView = 40;
    cam.farClip = 400;
    auto& orbit = camObj.addComponent<OrbitCamera>();
    orbit.target = &focus;
    orbit.lookHeight = 1.0f;
    orbit.autoRotateSpeed = 0; // the garage sets the yaw itself
    orbit.minPitch = 5;
    garage->camController = &orbit;
    garage->garageCamera = &camObj;
    camObj.setActive(false);

    // Prices: the garage's vehicles, then the VS teams.
    for (const VehicleData& d : catalog.garage) garage->CarCoins.push_back(d.price);
    for (int price : catalog.vsTeamPrices) garage->CarCoins.push_back(price);
    for (size_t g = 0; g < catalog.gunPrices.size() && g < static_cast<size_t>(VehicleFactory::kGunKinds); ++g)
        garage->coins_guns.push_back(catalog.gunPrices[g]);

    // ---- the garage screen
    Ref<CarMovingScript> ref(*garage);
    Ref<MainMenuScript> menu;
    if (scene.menu) menu = *scene.menu;
    auto on = [ref](void (CarMovingScript::*fn)()) {
        return [ref, fn] {
            if (CarMovingScript* g = ref.get()) (g->*fn)();
        };
    };

    // Always up: the title, the coins and the details of the entry shown.
    GameObject& carTitle = pin(box(panel, "CarSelectionTitle", 380, -46, 440, 56, kPanel), 0, 1);
    label(carTitle, "Choose your car", 32);
    garage->CarSelectionImage = carTitle.getComponent<Image>();
    GameObject& teamTitle = pin(box(panel, "TeamSelectionTitle", 380, -46, 440, 56, kPanel), 0, 1);
    label(teamTitle, "Choose your team", 32);
    garage->TeamSelectionImage = teamTitle.getComponent<Image>();
    teamTitle.setActive(false);

    GameObject& coinsBox = pin(box(panel, "CoinsBox", -160, -46, 280, 56, kPanel), 1, 1);
    label(box(coinsBox, "Caption", -70, 0, 120, 50, Color::clear()), "Coins", 26, {1, 0.85f, 0.3f, 1});
    GameObject& coinsValue = box(coinsBox, "CoinsText", 60, 0, 150, 50, Color::clear());
    garage->coinsText = &label(coinsValue, "0", 30);
    auto& showCoins = coinsValue.addComponent<ShowCoins>();
    showCoins.CoinText = garage->coinsText;

    GameObject& details = stretch(CanvasElements::rect("Details", panel, 0, 0, 1280, 720));
    for (int v = 0; v < garageCount; ++v)
        garage->CarDetails.emplace_back(carDetails(details, v, catalog.garage[static_cast<size_t>(v)]));
    for (size_t t = 0; t < vsTeams.size(); ++t) {
        std::vector<const VehicleData*> cars;
        for (int number : vsTeams[t]) cars.push_back(vehicleByNumber(number));
        garage->CarDetails.emplace_back(teamDetails(details, garageCount + static_cast<int>(t), static_cast<int>(t), cars));
    }

    // The controls the gun shop hides while it is open.
    GameObject& controls = stretch(CanvasElements::rect("AllButtons", panel, 0, 0, 1280, 720));
    garage->all_buttons = &controls;
    Button& back = button(controls, "BackButton", 80, -46, 120, 56, kGrey, "Back", 28, [menu] {
        if (MainMenuScript* m = menu.get()) m->OnBackPressed();
    });
    back.cancel = true;
    pin(back.gameObject(), 0, 1);

    Button& prev = button(controls, "PreviousButton", 65, 20, 90, 110, {1, 1, 1, 0.9f}, "<", 60,
                          on(&CarMovingScript::MoveLeft));
    prev.gameObject().getComponentInChildren<Text>()->color = {0.1f, 0.1f, 0.12f, 1};
    garage->Left_move = prev.gameObject().getComponent<Image>();
    pin(prev.gameObject(), 0, 0.5f);
    Button& next = button(controls, "NextButton", -65, 20, 90, 110, {1, 1, 1, 0.9f}, ">", 60,
                          on(&CarMovingScript::MoveRight));
    next.gameObject().getComponentInChildren<Text>()->color = {0.1f, 0.1f, 0.12f, 1};
    garage->Right_Move = next.gameObject().getComponent<Image>();
    pin(next.gameObject(), 1, 0.5f);

    Button& play = button(controls, "SelectButton", -130, 55, 220, 70, kOrange, "Select", 28, [menu] {
        if (MainMenuScript* m = menu.get()) m->Selectvehicle();
    });
    garage->playButton = &pin(play.gameObject(), 1, 0);
    Button& buy = button(controls, "BuyButton", -130, 55, 220, 70, kGreen, "Buy", 28, on(&CarMovingScript::unlockCar));
    garage->BuyCarButton = &pin(buy.gameObject(), 1, 0);
    buy.gameObject().setActive(false);

    // A car for sale: the marker, its price and the coins messages stand in a column at the
    // top middle, clear of the car's details and of the Select corner at any window shape.
    GameObject& price = pin(box(controls, "PriceTag", 0, -190, 220, 46, kPanel), 0.5f, 1);
    label(box(price, "Caption", -50, 0, 90, 40, Color::clear()), "Price", 22, {1, 0.85f, 0.3f, 1});
    label(box(price, "Value", 45, 0, 100, 40, Color::clear()), "0", 26);
    garage->CarCoinTextObject = &price;
    price.setActive(false);

    GameObject& lock = box(controls, "LockedMarker", 0, -130, 200, 50, {0.55f, 0.08f, 0.08f, 0.9f});
    label(lock, "Locked", 30);
    garage->unlockButton = &pin(lock, 0.5f, 1);
    lock.setActive(false);

    // Top right under the coins, so the hint pointing at Select has the room above it.
    Button& gunShop = button(controls, "GunShopButton", -130, -115, 220, 52, kGrey, "Gun Shop", 28,
                             on(&CarMovingScript::punchase_Gunson));
    garage->gunselection = &pin(gunShop.gameObject(), 1, 1);
    gunShop.gameObject().setActive(false);

    // A little left of the middle, clear of the buy column on a narrow window.
    GameObject& skinRow = pin(CanvasElements::rect("SkinButtons", controls, -30, 47, 484, 60), 0.5f, 0);
    for (int k = 0; k < SkinTexture::kSkinsPerVehicle; ++k) {
        GameObject& b = box(skinRow, "Paint" + std::to_string(k + 1), -196 + 98.0f * static_cast<float>(k), 0, 92,
                            54, kGrey);
        // Child 0 is the marker of the skin in use.
        box(b, "Marker", 0, -33, 92, 7, {1, 0.85f, 0.1f, 1}).setActive(false);
        label(CanvasElements::rect("Label", b, 0, 0, 92, 54), "Paint " + std::to_string(k + 1), 22);
        auto& sb = b.addComponent<Button>();
        sb.addListener([ref, k] {
            if (CarMovingScript* g = ref.get()) g->ChangeCarSkin(k);
        });
        garage->skinButton.emplace_back(sb);
    }

    GameObject& noCoins =
        pin(box(panel, "NotEnoughCoinsNotice", 0, -300, 360, 46, {0.55f, 0.08f, 0.08f, 0.9f}), 0.5f, 1);
    label(noCoins, "Not enough coins", 28);
    garage->DontHaveEnoughCoin = &noCoins;
    noCoins.setActive(false);
    GameObject& noCoinsBuy =
        pin(box(panel, "NotEnoughCoinsMessage", 0, -245, 440, 46, {0.55f, 0.08f, 0.08f, 0.9f}), 0.5f, 1);
    label(noCoinsBuy, "Not enough coins: win a match", 24);
    garage->DontEnoughCoinText = &noCoinsBuy;
    noCoinsBuy.setActive(false);

    // ---- the gun shop
    GameObject& shop = pin(box(panel, "GunShopPanel", -210, -10, 380, 520, kPanel), 1, 0.5f);
    garage->purchase_gun_panel = &shop;
    label(box(shop, "Title", 0, 222, 340, 50, Color::clear()), "Gun Shop", 34);
    const char* const gunButtons[] = {"LightGunButton", "TwinGunButton", "HeavyGunButton"};
    for (int g = 0; g < static_cast<int>(garage->coins_guns.size()); ++g) {
        button(shop, gunButtons[g], 0, 150 - 72.0f * static_cast<float>(g), 320, 58, kGrey, kGunNames[g], 28, [ref, g] {
            if (CarMovingScript* c = ref.get()) c->Selectgun(g);
        });
    }
    GameObject& gunPrice = box(shop, "GunPrice", 40, -75, 220, 46, Color::clear());
    label(box(gunPrice, "Caption", -150, 0, 100, 40, Color::clear()), "Price", 24, {1, 0.85f, 0.3f, 1});
    garage->gunscoins = &label(gunPrice, "Pick a gun", 26);
    Button& buyGun = button(shop, "BuyGunButton", 0, -140, 320, 62, kGreen, "Buy", 30, on(&CarMovingScript::Buy_Gun));
    garage->gun_buy_button = &buyGun.gameObject();
    buyGun.gameObject().setActive(false);
    GameObject& gunOwned = box(shop, "GunOwned", 0, -140, 320, 50, Color::clear());
    label(gunOwned, "Owned: fitted to this car", 24, {0.5f, 1, 0.55f, 1});
    garage->gunOwnedText = &gunOwned;
    gunOwned.setActive(false);
    Button& close = button(shop, "CloseButton", 0, -222, 320, 58, kGrey, "Close", 28, on(&CarMovingScript::punchase_Gunsoff));
    close.cancel = true;
    shop.setActive(false);

    panel.setActive(false);
    showroom.setActive(false);
    if (scene.menu) {
        scene.menu->vehicleSelectionUi = &panel;
        scene.menu->carMovingScript = garage;
    }
    return {panelObj, garage};
}
