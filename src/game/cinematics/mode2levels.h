#pragma once
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"

namespace engine {
class Animator;
class GameObject;
class Rigidbody;
} // namespace engine
class GamePlayHud;
class waitforlanding;

// The air-drop intro of a level: with the HUD and the match camera hidden, its cameras watch a
// plane fly in and drop an animated copy of the player's vehicle; the real vehicle then sinks
// to its start under low gravity while showpiece opponents stand round, and the match begins
// with the start text. Offers a skip from 5 s to 25 s once the player has seen an intro
// ("SkipButton" is 1). Lives on the intro object of the level; every object it holds is
// borrowed.
class mode2levels : public engine::Component {
    DERBY_COMPONENT(mode2levels)
public:
    using ObjRef = engine::Ref<engine::GameObject>;

    // Timetable, in seconds from the start.
    static constexpr float kSkipFrom = 5, kSkipUntil = 25, kFindPlayerAt = 5;
    // The descent: gravity and mass of the heavy vehicle and of every other one.
    static constexpr int kHeavyBus = 14;
    static constexpr float kHeavyGravity = -0.1f, kHeavyMass = 1600;
    static constexpr float kDescentGravity = -0.7f, kDescentMass = 1;
    static constexpr float kNormalGravity = -9.81f;
    static constexpr int kShowpieces = 7;

    // Scene values unless marked
    ObjRef MainCamera;     // found by tag at start
    ObjRef canvas;         // found by tag at start
    ObjRef Animatedplayer; // run-time
    ObjRef PLayer_Car;     // found by tag at start and again after kFindPlayerAt
    ObjRef player_position;
    ObjRef cam1, cam2, cam3;
    ObjRef startObject; // the scene field "start" (the name is taken by the start hook)
    ObjRef level;
    std::vector<ObjRef> playercars; // animated copies by "SelectedBus"
    std::vector<ObjRef> Enemycars;  // showpieces, at least kShowpieces
    engine::Ref<engine::Animator> plane;
    engine::Ref<engine::Animator> car; // run-time
    engine::Ref<engine::Animator> camera;
    ObjRef plane_cars;
    engine::Ref<engine::Rigidbody> rb; // run-time
    ObjRef playercar;
    ObjRef skipbutton;
    engine::Ref<waitforlanding> wfl; // found at start; may be absent
    ObjRef positionAfterCutScene;
    ObjRef tempplan;
    engine::Ref<GamePlayHud> gamePlay; // found at start
    // The parachute the player's vehicle hangs from while it sinks: put on the vehicle for
    // the descent (the copies carry their own, a child named "Parachute").
    ObjRef playerChute;

    mode2levels();
    void start() override;
    void onDestroy() override;

    void SkipCutScene();
    void enableSkipButton();
    void DisableSkipButton();
    void FindPlayerCar();
    void EnableEnemyCar();

    // Which showpieces EnableEnemyCar shows for a value of "selected_level" (Shooting) or
    // "weaponmode" (Derby); values outside 0 to 9 show none.
    static std::vector<int> showpiecesForLevel(int selectedLevel);
    static std::vector<int> showpiecesForWeaponMode(int weaponMode);

    bool descentStarted() const { return descentStarted_; }
    bool finished() const { return finished_; }

private:
    engine::Routine intro();
    void beginDescent();
    void land();
    void reveal();
    void giveControls(bool on);
    void finish();

    bool descentStarted_ = false, landed_ = false, finished_ = false;
    // What the descent changes on the player's vehicle, given back at the landing.
    float ownMass_ = 0;
    bool ownFreeze_[3] = {false, false, false};
};
