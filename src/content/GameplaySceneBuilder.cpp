/*
 * Assembles the match scene: camera, HUD, tutorials and a LevelLoader filled with templates for
 * arenas, vehicles and levels. Most of the content is not created here but wrapped in Prefab build
 * functions, which run later on the root object they are given. Those functions capture their data
 * by value or through shared pointers, because the locals they were made from are gone by then.
 * Saved choices such as the game mode are read inside them, so they take effect when the object is
 * built. Spawn points shared by different vehicles use one common height, while cars known in
 * advance use their own.
 */
#include "content/GameplaySceneBuilder.h"

#include "content/SceneParts.h"
#include "engine/audio/AudioListener.h"
#include "engine/physics/LayerMask.h"
#include "engine/render/Camera.h"
#include "engine/render/CameraShake.h"
#include "engine/vehicle/FollowCamera.h"
#include "game/utilities/CameraFollowsPlayer.h"

#include <algorithm>
#include <memory>

#include "content/ArenaBuilder.h"
#include "content/ArenaData.h"
#include "content/AudienceBuilder.h"
#include "content/ContentLibrary.h"
#include "content/FlagBuilder.h"
#include "content/GameplayTutorialBuilder.h"
#include "content/HudBuilder.h"
#include "content/LevelData.h"
#include "content/LevelIntroBuilder.h"
#include "content/RaceBuilder.h"
#include "content/RadarBuilder.h"
#include "content/TutorialBuilder.h"
#include "content/LevelProps.h"
#include "content/VehicleData.h"
#include "content/SlowMotionBuilder.h"
#include "content/VehicleFactory.h"
#include "content/WaveChangeBuilder.h"
#include "content/WeaponPrefabs.h"
#include "engine/core/Engine.h"
#include "engine/physics/BoxCollider.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshPrimitives.h"
#include "engine/render/MeshRenderer.h"
#include "game/match/LevelBaseTask.h"
#include "game/match/LevelLoader.h"
#include "game/match/LevelRewards.h"
#include "game/match/VSTypeLevelBaseHandler.h"
#include "game/menu/CarSkinChange.h"
#include "game/menu/PurchaseGuns.h"
#include "game/state/SavedNumbers.h"
#include "engine/store/Prefs.h"
#include "game/state/PrefStrings.h"
#include "game/state/Tags.h"
#include "game/vehicles/AICarController.h"
#include "game/vehicles/HealthScript.h"

using namespace engine;

namespace {

using Driver = VehicleFactory::Driver;
using Content = std::shared_ptr<const ContentLibrary>;

// Cars are dropped this far above their resting height so no wheel starts in the floor.
constexpr float kDropClearance = 0.05f;

// Makes a named child at a position local to its parent, turned about the vertical axis by a
// heading in degrees. Spawn points use the bare object; opponent() goes on to build a car on it.
GameObject& marker(GameObject& parent, const std::string& name, float x, float y, float z, float heading) {
    GameObject& o = child(parent, name);
    o.transform().setLocalPosition({x, y, z});
    o.transform().setLocalRotation(Quaternion::euler(0, heading, 0));
    return o;
}

// One start height that suits whichever vehicle is put on a shared spawn point. With ride heights
// of 0.5 and 0.8 it gives 0.85: the taller car starts 0.05 above its rest, the lower one 0.35.
// Taking a smaller value would start the tallest car's wheels in the floor.
float highestRide(const VehicleData::Catalog& c) {
    float h = 0;
    for (const auto* list : {&c.garage, &c.vs})
        for (const VehicleData& d : *list) h = std::max(h, VehicleFactory::rideHeight(d));
    return h + kDropClearance;
}

// Wraps the factory's vehicle template with what its role in a match adds: the tag, whom an AI
// driver follows and, for the player, weapons, sparks and radar. The driver decides at build time
// which of these steps run.
Prefab rolePrefab(const VehicleData& d, Driver driver, const char* tag, AICarController::FollowType follow) {
    Prefab p = VehicleFactory::prefab(d, driver);
    // The factory's build function is copied out before p.build is replaced, so that the new
    // function can call the old one.
    auto inner = p.build;
    p.build = [inner, tag, follow, d, driver](GameObject& root) {
        // The vehicle has to be built first: the component and child lookups below find only what
        // is already on the root.
        inner(root);
        root.setTag(tag);
        if (driver == Driver::Player) WeaponPrefabs::armPlayer(root);
        if (driver == Driver::Player) LevelProps::fitSparks(root, d.bodySize.x, d.bodySize.y, d.bodySize.z);
        if (driver == Driver::Player) RadarBuilder::build(root);
        if (auto* ai = root.getComponent<AICarController>()) ai->follow = follow;
        // The player carries the selected gun in Shooting matches when this vehicle owns it,
        // else the light gun, so that a player who owns no gun can still fight.
        if (driver == Driver::Player && Prefs::getInt(PrefStrings::ModeSelection) == 1) {
            const int selected =
                SavedNumbers::read(PrefStrings::SelectedGun, 0, VehicleFactory::kGunKinds - 1, 0, "Shooting match");
            // Ownership is per vehicle: if gun 2 is selected but this vehicle doesn't own it, kind
            // becomes 0 and the light gun is mounted.
            const int kind = PurchaseGuns::owned(selected, d.index) ? selected : 0;
            VehicleFactory::mountGun(root, d, kind, false);
            auto& guns = root.addComponent<PurchaseGuns>();
            guns.gameplay = true;
            // One slot per gun kind, so that the index is the gun's number. Only the mounted gun's
            // slot is filled; the others stay empty.
            guns.guns.resize(VehicleFactory::kGunKinds);
            if (Transform* model = root.transform().find("Gun/GunModel"))
                guns.guns[static_cast<size_t>(kind)] = &model->gameObject();
        }
    };
    return p;
}

Prefab arenaPrefab(const ArenaData& data) {
    // The arena is copied once to the heap, and copies of the build function share that copy
    // instead of duplicating the whole arena.
    auto a = std::make_shared<ArenaData>(data);
    return Prefab{"Environment" + std::to_string(data.index), {}, Quaternion::identity(), [a](GameObject& root) {
                      ArenaBuilder::Result r = ArenaBuilder::build(*a, &ArenaBuilder::sharedCache());
                      if (r.root) r.root->transform().setParent(&root.transform(), false);
                      // So is the audience: the crowd, its sounds and the arena's decorations.
                      AudienceBuilder::build(a->audience, root.transform());
                      // Power-ups belong to a match (the HUD keeps the stock), not to the bare arena.
                      GameObject& pickups = GameObject::create("Pickups", &root.transform());
                      for (const auto& p : a->pickups) WeaponPrefabs::pickup(p, pickups.transform());
                      // The mode is read when the arena is built, so the same template gives flags
                      // in a Flag match and none in the other modes.
                      if (Prefs::getInt(PrefStrings::ModeSelection) == 2) FlagBuilder::spawner(a->flags, root.transform());
                  }};
}

GameObject& opponent(GameObject& level, const std::string& name, const LevelData::Car& c, const Content& content) {
    // The loader checked every car's vehicle against the garage.
    const VehicleData& d = content->vehicles.garage[static_cast<size_t>(c.vehicle)];
    // The vehicle is known here, so its own ride height is used instead of the shared one from
    // highestRide().
    GameObject& car = marker(level, name, c.x, VehicleFactory::rideHeight(d) + kDropClearance, c.z, c.heading);
    VehicleFactory::build(car, d, Driver::AI);
    car.setTag(Tags::Enemy);
    SlowMotionBuilder::equip(car, d);
    if (auto* ai = car.getComponent<AICarController>()) ai->follow = static_cast<AICarController::FollowType>(c.follow);
    if (auto* h = car.getComponent<HealthScript>()) {
        h->isBoss = c.boss;
        // A health of 0 or less in the level data keeps the vehicle's own value. Both fields are
        // set together so that the car starts with full health.
        if (c.health > 0) h->startingHealth = h->currentHealth = c.health;
    }
    // Gun 0 is a real gun, so a negative number is what stands for no gun.
    if (c.gun >= 0) VehicleFactory::mountGun(car, d, c.gun, true);
    if (c.missile) WeaponPrefabs::armMissiles(car);
    return car;
}

// Makes a level template for both Derby and Shooting. The mode changes nothing in the layout; it
// is only recorded in the level's rewards. The level data is captured as a copy, the content
// library as a shared pointer that keeps the garage alive until the level is built.
Prefab killLevelPrefab(const LevelData::Level& data, const std::string& name, int mode, const Content& content) {
    return Prefab{name, {}, Quaternion::identity(), [data, mode, content](GameObject& root) {
        auto& task = root.addComponent<LevelBaseTask>();
        task.WaveTask = data.WaveTask;
        // The number of waves is the length of the task list, so the two can't disagree.
        task.EnemyWaves = static_cast<int>(data.WaveTask.size());
        for (size_t i = 0; i < data.opponents.size(); ++i)
            opponent(root, "Opponent" + std::to_string(i), data.opponents[i], content);
        for (size_t i = 0; i < data.wave2.size(); ++i) {
            GameObject& car = opponent(root, "Wave2Car" + std::to_string(i), data.wave2[i], content);
            // Second-wave cars are built along with the level but switched off, and the task keeps
            // references to them. Their order in carsWave2 is that of the level data.
            car.setActive(false);
            task.carsWave2.emplace_back(car);
        }
        // Called for levels without a finish line too; they pass null.
        RaceBuilder::build(root, data.finishLine ? &*data.finishLine : nullptr);
        WaveChangeBuilder::build(root, task, static_cast<int>(data.wave2.size()), data.hasBoss());
        if (data.hasDrumBarrel) task.drumBarrel = &LevelProps::drum(root, "DrumBarrel", data.drumBarrel);
        if (data.hasWoodBarrel) task.woodBarrel = &LevelProps::woodBarrel(root, "WoodBarrel", data.woodBarrel);
        if (data.intro) LevelIntroBuilder::build(root, content->vehicles);
        auto& rewards = root.addComponent<LevelRewards>();
        for (const auto& r : data.rewardAssignments)
            rewards.rewardAssignments.push_back(RewardAssignment{data.index, static_cast<ModeType>(mode),
                                                                 static_cast<RewardType>(r.rewardType),
                                                                 static_cast<ItemsType>(r.itemsType), r.value});
    }};
}

// Makes a VS level that holds spawn points and team data but no cars. Points for both arena groups
// are created, since the template is made without knowing the arena. `y` is the shared start
// height, as any VS vehicle may stand on a point.
Prefab vsLevelPrefab(const LevelData::VsLevel& data, const LevelData::Vs& vs, float y) {
    return Prefab{"VsLevel" + std::to_string(data.index), {}, Quaternion::identity(), [data, vs, y](GameObject& root) {
        auto& h = root.addComponent<VSTypeLevelBaseHandler>();
        using Point = VSTypeLevelBaseHandler::Point;
        // Creates one group of seven points, the player's, three team mates' and three enemies',
        // and stores them through the pointers given. The names join prefix, role and a number
        // from 1: "Env3" with i = 0 gives "Env3aiPlayerPos1" and "Env3enemyPos1". Capturing by
        // reference is fine because the lambda is called only inside this build function.
        auto group = [&](const std::string& prefix, const LevelData::SpawnGroup& g, Point* player, Point* mates[3],
                         Point* enemies[3]) {
            *player = &marker(root, prefix + "PlayerPos", g.player.x, y, g.player.z, g.player.heading);
            for (int i = 0; i < 3; ++i) {
                const auto& m = g.teamMates[static_cast<size_t>(i)];
                const auto& e = g.opponents[static_cast<size_t>(i)];
                *mates[i] = &marker(root, prefix + "aiPlayerPos" + std::to_string(i + 1), m.x, y, m.z, m.heading);
                *enemies[i] = &marker(root, prefix + "enemyPos" + std::to_string(i + 1), e.x, y, e.z, e.heading);
            }
        };
        // The handler has a separately named field for each point; these arrays of addresses let
        // one loop fill them. The order matters, as entry i receives spawn i of the level data.
        Point* m12[3] = {&h.Env1and2aiPlayerPos1, &h.Env1and2aiPlayerPos2, &h.Env1and2aiPlayerPos3};
        Point* e12[3] = {&h.Env1and2enemyPos1, &h.Env1and2enemyPos2, &h.Env1and2enemyPos3};
        group("Env1and2", vs.arenas0and1, &h.Env1and2PlayerPos, m12, e12);
        Point* m3[3] = {&h.Env3aiPlayerPos1, &h.Env3aiPlayerPos2, &h.Env3aiPlayerPos3};
        Point* e3[3] = {&h.Env3enemyPos1, &h.Env3enemyPos2, &h.Env3enemyPos3};
        group("Env3", vs.arena2, &h.Env3PlayerPos, m3, e3);
        // Until the handler picks a group, the first arenas' points are the active ones.
        h.PlayerPos = h.Env1and2PlayerPos;
        h.aiPlayerPos1 = h.Env1and2aiPlayerPos1;
        h.aiPlayerPos2 = h.Env1and2aiPlayerPos2;
        h.aiPlayerPos3 = h.Env1and2aiPlayerPos3;
        h.enemyPos1 = h.Env1and2enemyPos1;
        h.enemyPos2 = h.Env1and2enemyPos2;
        h.enemyPos3 = h.Env1and2enemyPos3;
        h.enemyNumbers = data.enemyNumbers;
        h.Objective = data.objective;
        for (const auto& t : vs.teams) h.vsTeam.push_back(VsMode{{t[0], t[1], t[2]}});
    }};
}

// Flag opponents start where the arenas' first opponent spawns are; every arena has room there.
const LevelData::Spawn kFlagSpawns[LevelLoader::kFlagOpponentsMax] = {
    {-30, 30, 135}, {30, 30, -135}, {30, -20, -45}, {-30, -20, 45}, {0, 38, 180}};
// The player's start in Derby, Shooting and Flag, inside every arena.
const LevelData::Spawn kPlayerSpawn{0, -30, 0};

} // namespace

// Creates the camera, then the HUD, the tutorials and the loader. Within the loader's lists
// position carries meaning, so entries are added in the order of the content library.
void GameplaySceneBuilder::build() {
    // Read and checked at start-up; nothing here parses a file.
    const Content content = ContentLibrary::shared();
    const auto& catalog = content->vehicles;
    const float y = highestRide(catalog);

    // The camera gets a fixed starting pose behind and above the player's start.
    GameObject& camera = GameObject::create("MainCamera");
    camera.setTag(Tags::MainCamera);
    camera.transform().setPositionAndRotation({0, 12, -48}, Quaternion::euler(15, 0, 0));
    camera.addComponent<Camera>().farClip = 600;
    camera.addComponent<AudioListener>();
    // Other cars block its view as walls do; a passing rocket does not.
    camera.addComponent<FollowCamera>().obstacleLayers = ~layerBit(WeaponPrefabs::kProjectileLayer);
    camera.addComponent<CameraFollowsPlayer>();
    camera.addComponent<CameraShake>();
    WeaponPrefabs::rocketSound(&camera.transform()); // launches and blasts, heard at the camera

    // The HUD has to exist before the driving lesson below, which looks up the canvas tagged Menu
    // for its pedals and start text.
    HudBuilder::build();
    // The menu tutorial's Home hint on the level-complete screen, drawn over the HUD.
    TutorialBuilder::buildMatch();
    GameplayTutorialBuilder::build(); // the driving lesson, until the menu tutorial ends

    GameObject& root = GameObject::create("LevelLoader");
    auto& loader = root.addComponent<LevelLoader>();
    for (const ArenaData& a : content->arenas) loader.Enviornment.push_back(EnviornmnetInfo{arenaPrefab(a), a.sky});
    // Uses the shared height because whichever garage vehicle is chosen starts here.
    loader.playerposition = &marker(root, "PlayerPosition", kPlayerSpawn.x, y, kPlayerSpawn.z, kPlayerSpawn.heading);
    loader.airStrikePosition = &marker(root, "AirStrikePosition", 0, 40, 0, 0);
    loader.airStrikePrefab1and2 = WeaponPrefabs::airStrike(false);
    loader.airStrikePrefab3 = WeaponPrefabs::airStrike(true);

    // Player templates are wrapped for Flag matches whatever the mode, as the same list serves
    // them all. The follow type has no effect unless the vehicle carries an AI controller.
    for (const VehicleData& d : catalog.garage)
        loader.playercars.push_back(
            FlagBuilder::flagVehicle(rolePrefab(d, Driver::Player, Tags::Player, AICarController::FollowType::Enemy)));

    for (const auto& l : content->derby)
        loader.levelsArray.push_back(killLevelPrefab(l, "DerbyLevel" + std::to_string(l.index), 0, content));
    for (const auto& l : content->shooting)
        loader.levelsArray_gun.push_back(killLevelPrefab(l, "ShootingLevel" + std::to_string(l.index), 1, content));
    const auto& vs = content->vs;
    for (const auto& l : vs.levels) loader.Vs_levelsArray.push_back(vsLevelPrefab(l, vs, y));

    for (int i = 0; i < LevelLoader::kFlagOpponentsMax; ++i) {
        // Takes every second garage vehicle, starting from the second: i = 0 gives index 1 and i =
        // 4 gives 9. The garage must therefore hold at least ten vehicles, or the index runs past
        // its end.
        const VehicleData& d = catalog.garage[static_cast<size_t>(1 + 2 * i)];
        Prefab p = FlagBuilder::flagVehicle(rolePrefab(d, Driver::AI, Tags::Enemy, AICarController::FollowType::Flag));
        const auto& s = kFlagSpawns[i];
        p.position = {s.x, VehicleFactory::rideHeight(d) + kDropClearance, s.z};
        p.rotation = Quaternion::euler(0, s.heading, 0);
        loader.EnemyFlagCars.push_back(p);
    }
    // VS vehicle numbers: the garage's order first, then the VS-only vehicles.
    for (const auto* list : {&catalog.garage, &catalog.vs})
        for (const VehicleData& d : *list) {
            Prefab p = rolePrefab(d, Driver::AI, Tags::Enemy, AICarController::FollowType::Player);
            // The capture copies the current build function before the assignment replaces it.
            // Capturing p by reference would leave the function pointing at a loop variable that
            // no longer exists.
            p.build = [inner = p.build, d](GameObject& root) {
                inner(root);
                SlowMotionBuilder::equip(root, d);
            };
            // Compares addresses to tell which of the two lists is being walked.
            if (list == &catalog.vs) {
                // Its paint is saved under its VS vehicle number.
                const int number = static_cast<int>(catalog.garage.size()) + d.index;
                p.build = [inner = p.build, number](GameObject& root) {
                    inner(root);
                    if (auto* skin = root.getComponent<CarSkinChange>()) skin->carindex = number;
                };
            }
            loader.EnemyVSCars.push_back(p);
        }
}
