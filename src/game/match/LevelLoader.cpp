/*
 * Builds the match once from the saved choices: start() reads the mode and runs one of four
 * builders, which pick prefabs through savedIndex() and instantiate the pieces in the order their
 * mode needs. Flag also fills flagNPCCharacters, whose indices match EnemyFlagCars, so
 * CarInitAfter30() can re-create an opponent from the same index after a wait. VS takes its spawn
 * points and vehicle numbers from the handler on the level object, so there the level has to exist
 * before any car.
 */
#include "game/match/LevelLoader.h"

#include <algorithm>
#include <limits>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/render/RenderSettings.h"
#include "engine/store/Prefs.h"
#include "game/match/FlagModeScript.h"
#include "game/state/Operations.h"
#include "game/state/PrefStrings.h"
#include "game/state/SavedNumbers.h"
#include "game/state/Tags.h"
#include "game/vehicles/AICarController.h"
#include "game/utilities/ComponentCalls.h"
#include "game/vehicles/HealthScript.h"
#include "game/weapons/MissileSystem.h"

using engine::GameObject;
using engine::Prefs;

namespace {

const char* kSkipButton = "SkipButton";
const char* kTeamSkin = "Vs_Mode_Team_Skin";
constexpr int kVsSlots = 3;

void show(const engine::Ref<GameObject>& o, bool on) {
    if (GameObject* g = o.get()) g->setActive(on);
}

int count(const std::vector<engine::Prefab>& v) { return static_cast<int>(v.size()); }

void setFollow(GameObject& car, AICarController::FollowType f) {
    if (auto* ai = car.getComponent<AICarController>()) ai->follow = f;
}
// vs() calls this last, once the follow mode and, for team-mates, the tags are in place, so
// changePlayerType() runs on a car whose side is settled.
void reacquire(GameObject& car) {
    if (auto* ai = car.getComponent<AICarController>()) ai->changePlayerType();
}

} // namespace

LevelLoader::LevelLoader() {
    expose("CarInitAfter30", [this](const engine::Args& a) { CarInitAfter30(a.empty() ? 0 : a[0].asInt()); });
    expose("ChangeSkyBox", [this](const engine::Args&) { ChangeSkyBox(); });
    expose("VsRndNumber", [this](const engine::Args&) { VsRndNumber(); });
    exposeField("mode", [this] { return engine::Value(mode); });
    exposeField("rndNum", [this] { return engine::Value(rndNum); });
    exposeField("skyBox", [this] { return engine::Value(skyBox); });
    exposeField("levelsArray.count", [this] { return engine::Value(count(levelsArray)); });
    exposeField("levelsArray_gun.count", [this] { return engine::Value(count(levelsArray_gun)); });
    exposeField("Vs_levelsArray.count", [this] { return engine::Value(count(Vs_levelsArray)); });
    exposeField("flagNPCCharacters.count", [this] { return engine::Value(static_cast<int>(flagNPCCharacters.size())); });
    // Names are registered for the largest possible number of opponents, because the constructor
    // runs before flag() knows how many there will be.
    for (int i = 0; i < kFlagOpponentsMax; ++i) {
        const std::string p = "flagNPCCharacters[" + std::to_string(i) + "].";
        // Looks the record up on each access and keeps no pointer, since flag() refills the vector
        // later. Past the end it gives null: the name then reads as empty, the count as 0, and the
        // setter does nothing.
        auto rec = [this, i]() -> FlagNPCStruct* {
            return i < static_cast<int>(flagNPCCharacters.size()) ? &flagNPCCharacters[static_cast<size_t>(i)] : nullptr;
        };
        exposeField(p + "name", [rec] { return engine::Value(rec() ? rec()->name : std::string()); });
        exposeField(p + "flagCount", [rec] { return engine::Value(rec() ? rec()->flagCount : 0); });
        expose("set:" + p + "flagCount", [rec](const engine::Args& a) {
            if (rec() && !a.empty()) rec()->flagCount = a[0].asInt();
        });
    }
}

// With n = 3 a saved 2 is kept, while 3 or -1 becomes 0. An empty list lets no value through and
// gives -1, which buildArena(), buildPlayer() and buildLevel() each turn down without creating
// anything.
int LevelLoader::savedIndex(const std::string& key, int n) const {
    const int v = Prefs::getInt(key, 0);
    if (v >= 0 && v < n) return v;
    if (n <= 0) {
        engine::Log::error("LevelLoader: nothing to choose with \"" + key + "\" = " + std::to_string(v) + ": the list is empty");
        return -1;
    }
    // The menu keeps these in range; a damaged or outdated save must still give a match.
    engine::Log::warning("LevelLoader: saved \"" + key + "\" = " + std::to_string(v) + " is out of range (0 to " +
                         std::to_string(n - 1) + "); using 0");
    return 0;
}

int LevelLoader::levelCount(int modeNumber) const {
    switch (modeNumber) {
    case 0: return count(levelsArray);
    case 1: return count(levelsArray_gun);
    case 3: return count(Vs_levelsArray);
    default: return 0;
    }
}

// Applies the same fallback as savedIndex() but logs nothing, so it can be asked repeatedly. With
// 10 levels a saved 12 gives 0; in Flag 12 stays 12 and -1 gives 0. An empty list gives 0 here,
// not -1.
int LevelLoader::levelFor(int modeNumber) const {
    const int saved = Prefs::getInt(PrefStrings::SelectedLevel, 0);
    if (modeNumber == 2) return std::max(saved, 0);
    return saved >= 0 && saved < levelCount(modeNumber) ? saved : 0;
}

void LevelLoader::start() {
    // The match starts at time scale 1: the scene load dropped every request (TimeScaleOwner).
    mode = Prefs::getInt(PrefStrings::ModeSelection, 0);
    switch (mode) {
    case 0: derby(); break;
    case 1: shooting(); break;
    case 2: flag(); break;
    case 3: vs(); break;
    default: engine::Log::warning("LevelLoader: \"ModeSelection\" = " + std::to_string(mode) + " is no mode; nothing built");
    }
}

void LevelLoader::buildArena(int entry) {
    if (entry < 0 || entry >= static_cast<int>(Enviornment.size())) {
        engine::Log::error("LevelLoader: no arena entry " + std::to_string(entry));
        return;
    }
    const EnviornmnetInfo& info = Enviornment[static_cast<size_t>(entry)];
    skyBox = info.skyBox;
    engine::RenderSettings::setSky(skyBox);
    // An entry without an object prefab still changes the sky; arena is then left unset.
    if (info.EnviornmentObject.valid()) arena = &engine::instantiate(info.EnviornmentObject);
}

// The vehicle is chosen before the spawn point is looked at, so with no player cars the method
// returns early and player stays unset.
void LevelLoader::buildPlayer(const GameObject* at) {
    const int bus = savedIndex(PrefStrings::SelectedBus, count(playercars));
    if (bus < 0) return;
    engine::Vector3 p{};
    engine::Quaternion q{};
    if (at) {
        p = at->transform().position();
        q = at->transform().rotation();
    } else {
        engine::Log::warning("LevelLoader: no spawn point for the player; using the origin");
    }
    player = &engine::instantiate(playercars[static_cast<size_t>(bus)], p, q);
}

// Only a negative index is turned away here. The upper bound is the caller's duty: pass an index
// that savedIndex() made from the size of this same list.
GameObject* LevelLoader::buildLevel(const std::vector<engine::Prefab>& list, int levelIndex) {
    if (levelIndex < 0) return nullptr;
    GameObject& obj = engine::instantiate(list[static_cast<size_t>(levelIndex)]);
    level = &obj;
    return &obj;
}

void LevelLoader::markSkipButton() {
    // Written only while the key reads 0, so any other value already stored is kept.
    if (Prefs::getInt(kSkipButton, 0) == 0) Prefs::setInt(kSkipButton, 1);
}

void LevelLoader::hideScreens() {
    for (auto& s : Screens) show(s, false);
}

void LevelLoader::derby() {
    // The menu alternates Derby between arenas 2 and 0, whose entries are crossed over.
    int saved = Prefs::getInt(PrefStrings::EnvironmentSelection, 0);
    if (saved != 0 && saved != 2) {
        // The HUD's Next also reads 1 as 0; anything else would leave the cars in the void.
        engine::Log::warning("LevelLoader: saved \"" + PrefStrings::EnvironmentSelection + "\" = " + std::to_string(saved) +
                             " is not a Derby arena (0 or 2); using 0");
        saved = 0;
    }
    // The swap affects only which entry is built: saved 2 gives entry 0, saved 0 gives entry 2.
    // The stored key is not rewritten.
    buildArena(saved == 2 ? 0 : 2);
    buildPlayer(playerposition.get());
    buildLevel(levelsArray, savedIndex(PrefStrings::SelectedLevel, count(levelsArray)));
    markSkipButton();
}

void LevelLoader::shooting() {
    hideScreens();
    buildArena(1);
    buildLevel(levelsArray_gun, savedIndex(PrefStrings::SelectedLevel, count(levelsArray_gun)));
    buildPlayer(playerposition.get());
    markSkipButton();
}

void LevelLoader::flag() {
    buildArena(savedIndex(PrefStrings::EnvironmentSelection, static_cast<int>(Enviornment.size())));
    buildPlayer(playerposition.get());
    // Below zero is damage; more than six means six.
    const int players = SavedNumbers::readClamped(PrefStrings::PlayerCount, 0, std::numeric_limits<int>::max(), "LevelLoader");
    // The saved count includes the player, hence the minus one: 4 gives 3 opponents, and 9 is cut
    // to 6 and gives 5. A saved 0 gives -1, which the assign below turns into an empty list and
    // the loop skips.
    int n = std::min(players, kFlagOpponentsMax + 1) - 1;
    if (n > count(EnemyFlagCars)) {
        engine::Log::warning("LevelLoader: " + std::to_string(n) + " Flag opponents asked for, " +
                             std::to_string(EnemyFlagCars.size()) + " in the scene");
        // Record i is made from template i, so there can be no more records than templates.
        n = count(EnemyFlagCars);
    }
    // All records are created before the loop, so the vector does not grow while references into
    // it are in use.
    flagNPCCharacters.assign(static_cast<size_t>(std::max(n, 0)), FlagNPCStruct{});
    for (int i = 0; i < n; ++i) {
        const engine::Prefab& t = EnemyFlagCars[static_cast<size_t>(i)];
        FlagNPCStruct& r = flagNPCCharacters[static_cast<size_t>(i)];
        r.NPC = &engine::instantiate(t);
        r.NPCRefrence = t;
        r.name = t.name;
        r.flagCount = 0;
        r.index = i;
        // Comes last because it copies r.index and reaches the car through r.NPC, so both must be
        // set.
        nameRecord(r);
    }
}

void LevelLoader::vs() {
    hideScreens();
    const int arenaIndex = savedIndex(PrefStrings::EnvironmentSelection, static_cast<int>(Enviornment.size()));
    buildArena(arenaIndex);
    GameObject* lv = buildLevel(Vs_levelsArray, savedIndex(PrefStrings::SelectedLevel, count(Vs_levelsArray)));
    VsLevelHandler = lv ? lv->getComponent<VSTypeLevelBaseHandler>() : nullptr;
    VSTypeLevelBaseHandler* h = VsLevelHandler.get();
    // Without the handler there are no positions or vehicle numbers, so the match is left with
    // only its arena and level object.
    if (!h) {
        engine::Log::error("LevelLoader: the VS level has no VSTypeLevelBaseHandler");
        return;
    }
    buildPlayer(h->PlayerPos.get());

    // Creates vehicle `number` at the given point, or at the default pose when the point is unset.
    // A number outside EnemyVSCars is logged and gives null, and the callers then leave that slot
    // empty.
    auto vsCar = [this](int number, const ObjRef& at) -> GameObject* {
        if (number < 0 || number >= count(EnemyVSCars)) {
            engine::Log::error("LevelLoader: no VS vehicle " + std::to_string(number));
            return nullptr;
        }
        engine::Vector3 p{};
        engine::Quaternion q{};
        if (GameObject* a = at.get()) {
            p = a->transform().position();
            q = a->transform().rotation();
        }
        return &engine::instantiate(EnemyVSCars[static_cast<size_t>(number)], p, q);
    };

    // Filled with nulls first, so slot i keeps matching position i even when an earlier car could
    // not be made.
    VSModeEnemyVehicles.assign(kVsSlots, nullptr);
    VsRndNumber();
    const ObjRef* enemyAt[kVsSlots] = {&h->enemyPos1, &h->enemyPos2, &h->enemyPos3};
    for (int i = 0; i < kVsSlots; ++i) {
        // A level that lists fewer than three numbers gives -1 for the rest, which vsCar()
        // rejects.
        const int number = i < static_cast<int>(h->enemyNumbers.size()) ? h->enemyNumbers[static_cast<size_t>(i)] : -1;
        GameObject* car = vsCar(number, *enemyAt[i]);
        if (!car) continue;
        VSModeEnemyVehicles[static_cast<size_t>(i)] = car;
        setFollow(*car, AICarController::FollowType::Player);
        if (auto* health = car->getComponent<HealthScript>()) show(health->vsModeEnemySign, true);
        reacquire(*car);
        ComponentCalls::call(ComponentCalls::findOn(*car, Operations::CarSkinChangeType), Operations::CheckCarSkin);
    }

    VSModeAIVehicles.assign(kVsSlots, nullptr);
    const int bus = Prefs::getInt(PrefStrings::SelectedBus, 0);
    const ObjRef* mateAt[kVsSlots] = {&h->aiPlayerPos1, &h->aiPlayerPos2, &h->aiPlayerPos3};
    for (int i = 0; i < kVsSlots; ++i) {
        const int number = i < static_cast<int>(h->AiPlayerNumbers.size()) ? h->AiPlayerNumbers[static_cast<size_t>(i)] : -1;
        // The slot of a skipped number stays null: with team numbers 2, 5, 7 and a saved bus of 5,
        // slots 0 and 2 are filled and slot 1 is empty.
        if (number == bus) continue; // the player's own car of the team
        GameObject* car = vsCar(number, *mateAt[i]);
        if (!car) continue;
        VSModeAIVehicles[static_cast<size_t>(i)] = car;
        setFollow(*car, AICarController::FollowType::Enemy);
        engine::Component* skin = ComponentCalls::findOn(*car, Operations::CarSkinChangeType);
        // Both flags are written before CheckCarSkin is called below, so that call already finds
        // the car marked as the player's side.
        ComponentCalls::write(skin, Operations::skinEnemy, false);
        ComponentCalls::write(skin, Operations::skinPlayer, true);
        if (auto* health = car->getComponent<HealthScript>()) {
            show(health->vsModeFrndSign, true);
            show(health->indicationMark, false);
        }
        car->setTag(Tags::AIPlayerCharacter);
        ComponentCalls::call(skin, Operations::CheckCarSkin);
        // The collider is a separate object with its own tag, so retagging the car alone would
        // leave it tagged as an enemy's.
        if (GameObject* collider = GetChildObject(car->transform(), Tags::EnemyCollider))
            collider->setTag(Tags::AIPlayerCharacter);
        reacquire(*car);
        // Team-mates have their launcher object switched off; the opponents built above keep
        // theirs.
        if (MissileSystem* launcher = car->getComponentInChildren<MissileSystem>()) launcher->gameObject().setActive(false);
    }

    // Tests the index after the fallback, so an out-of-range save that became 0 also gets the
    // prefab shared by the other arenas. If the chosen prefab is not set, no air strike object is
    // made.
    const engine::Prefab& strike = arenaIndex == 2 ? airStrikePrefab3 : airStrikePrefab1and2;
    if (strike.valid()) {
        engine::Vector3 p{};
        engine::Quaternion q{};
        if (GameObject* a = airStrikePosition.get()) {
            p = a->transform().position();
            q = a->transform().rotation();
        }
        engine::instantiate(strike, p, q);
    }
}

// The index is checked before the routine starts, so a bad one is reported at once. The delay is
// kFlagRespawnSeconds, 10 s, despite the method's name.
void LevelLoader::CarInitAfter30(int index) {
    if (index < 0 || index >= static_cast<int>(flagNPCCharacters.size())) {
        engine::Log::warning("LevelLoader: no Flag opponent " + std::to_string(index) + " to re-create");
        return;
    }
    startRoutine(CarInitWait(index));
}

engine::Routine LevelLoader::CarInitWait(int k) {
    co_await engine::waitSeconds(kFlagRespawnSeconds);
    // Checked again because the record list could have changed during the wait, and because the
    // caller compared the index with the records only, not with the templates.
    if (k >= count(EnemyFlagCars) || k >= static_cast<int>(flagNPCCharacters.size())) co_return;
    const engine::Prefab& t = EnemyFlagCars[static_cast<size_t>(k)];
    FlagNPCStruct& r = flagNPCCharacters[static_cast<size_t>(k)];
    r.NPC = &engine::instantiate(t);
    r.NPCRefrence = t;
    // A returning opponent starts again without flags; its name is left as flag() set it.
    r.flagCount = 0;
    r.index = k;
    nameRecord(r);
}

void LevelLoader::nameRecord(const FlagNPCStruct& r) {
    // The car learns its record as it is made, so even a car wrecked at once drops and comes
    // back as itself.
    if (GameObject* car = r.NPC.get())
        if (auto* flags = car->getComponent<FlagModeScript>()) {
            flags->index = r.index;
            flags->levelLoader = this;
        }
}

void LevelLoader::ChangeSkyBox() {
    // Odd levels get the day sky and even ones the night sky, so 3 is day and 0, also the default
    // for a missing key, is night. This replaces the sky buildArena() chose.
    skyBox = Prefs::getInt(PrefStrings::SelectedLevel, 0) % 2 != 0 ? DaySkyBox : NightSkyBox;
    engine::RenderSettings::setSky(skyBox);
}

// Searches depth first: a child and everything below it are tried before its next sibling, and the
// first match wins. The parent itself is not tested, and null means no descendant has the tag.
GameObject* LevelLoader::GetChildObject(const engine::Transform& parent, const std::string& tag) {
    for (engine::Transform* child : parent.children()) {
        GameObject& o = child->gameObject();
        if (o.compareTag(tag)) return &o;
        if (GameObject* found = GetChildObject(*child, tag)) return found;
    }
    return nullptr;
}

void LevelLoader::VsRndNumber() {
    const int teamSkin = Prefs::getInt(kTeamSkin, 0);
    // Draws again until the number differs from the saved team skin: with skin 1 a draw of 1 is
    // thrown away, while 0 or 2 is kept. A saved skin outside the drawn range never matches, so
    // the first draw stands.
    do {
        rndNum = engine::Random::range(0, 3);
    } while (rndNum == teamSkin);
}
