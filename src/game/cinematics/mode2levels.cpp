/*
 * Runs a timed intro in which an animated copy of the chosen vehicle leaves a plane and the real
 * player car then comes down by parachute under changed gravity. The intro routine drives the
 * sequence through beginDescent, land and finish, while SkipCutScene can cut in and takes the same
 * closing steps. The flags descentStarted_, landed_ and finished_ tell these paths what is still
 * to be undone. Mass and rotation locks are saved at the start of the descent and put back by
 * land, so the two belong together.
 */
#include "game/cinematics/mode2levels.h"

#include <string>

#include "engine/anim/Animator.h"
#include "engine/core/Engine.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/store/Prefs.h"
#include "engine/vehicle/VehicleController.h"
#include "game/cinematics/waitforlanding.h"
#include "game/match/GamePlayHud.h"
#include "game/state/PrefStrings.h"
#include "game/state/Tags.h"
#include "game/vehicles/PlayerDriver.h"

using engine::GameObject;
using engine::Prefs;

namespace {

// Keys only the intro reads. "modeselection" and "weaponmode" are written by nobody, so both
// read 0 (they are not "ModeSelection").
const char* kSkipButtonKey = "SkipButton";
const char* kModeSelectionKey = "modeselection";
const char* kSelectedLevelKey = "selected_level";
const char* kWeaponModeKey = "weaponmode";
const char* kChute = "Parachute";

// An empty reference is ignored, so an intro step whose object is unassigned or gone simply has no
// effect.
void show(const engine::Ref<GameObject>& o, bool on) {
    if (GameObject* g = o.get()) g->setActive(on);
}

void setGravityY(float y) { engine::PhysicsWorld::get().setGravity({0, y, 0}); }

// Gives null for no car as well as for a car without a child of that name, so callers test just
// the result.
GameObject* chuteOf(GameObject* car) {
    if (!car) return nullptr;
    engine::Transform* t = car->transform().find(kChute);
    return t ? &t->gameObject() : nullptr;
}

} // namespace

mode2levels::mode2levels() {
    expose("SkipCutScene", [this](const engine::Args&) { SkipCutScene(); });
    expose("enableSkipButton", [this](const engine::Args&) { enableSkipButton(); });
    expose("DisableSkipButton", [this](const engine::Args&) { DisableSkipButton(); });
    expose("FindPlayerCar", [this](const engine::Args&) { FindPlayerCar(); });
    expose("EnableEnemyCar", [this](const engine::Args&) { EnableEnemyCar(); });
    // For scripts: the world's gravity (the descent lowers it), and where the intro stands.
    exposeField("gravityY", [] { return engine::Value(engine::PhysicsWorld::get().gravity().y); });
    exposeField("descentStarted", [this] { return engine::Value(descentStarted_); });
    exposeField("finished", [this] { return engine::Value(finished_); });
    // Reads 0 when there is no player or it has no rigidbody.
    exposeField("playerMass", [this] {
        GameObject* p = PLayer_Car.get();
        const auto* body = p ? p->getComponent<engine::Rigidbody>() : nullptr;
        return engine::Value(body ? body->mass() : 0.0f);
    });
}

// The lookups come first because hiding the start text and taking the controls away both work on
// what they find.
void mode2levels::start() {
    MainCamera = engine::findWithTag(Tags::MainCamera);
    canvas = engine::findWithTag(Tags::Menu);
    PLayer_Car = engine::findWithTag(Tags::Player);
    gamePlay = engine::findObjectOfType<GamePlayHud>();
    wfl = engine::findObjectOfType<waitforlanding>();
    // The match's start text belongs to the end of the intro, not to the frames before the
    // HUD is hidden.
    if (GamePlayHud* hud = gamePlay.get()) show(hud->StartText, false);
    // A player has no controls while the HUD is hidden (on a phone the pedals go with it).
    giveControls(false);

    startRoutine(intro());
    // This second lookup replaces the player found above, so steps that run after it use whichever
    // object carries the tag by then.
    invoke("FindPlayerCar", kFindPlayerAt, [this] { FindPlayerCar(); });
    invoke("DisableSkipButton", kSkipUntil, [this] { DisableSkipButton(); });
    // The button is offered only when the saved value is exactly 1; a missing key reads 0 and
    // leaves it unoffered.
    if (Prefs::getInt(kSkipButtonKey, 0) == 1) invoke("enableSkipButton", kSkipFrom, [this] { enableSkipButton(); });
}

void mode2levels::onDestroy() {
    // Left mid-descent (a scene change): the next scene must not start under low gravity.
    if (descentStarted_ && !landed_) setGravityY(kNormalGravity);
}

engine::Routine mode2levels::intro() {
    co_await engine::waitSeconds(0.1f);
    show(canvas, false);
    show(MainCamera, false);

    co_await engine::waitSeconds(2.0f);
    if (engine::Animator* a = camera.get()) a->play("cam");
    const int bus = Prefs::getInt(PrefStrings::SelectedBus, 0);
    // A saved index outside the list leaves Animatedplayer and car as they were, and the later
    // steps cope with either being empty.
    if (bus >= 0 && bus < static_cast<int>(playercars.size())) {
        Animatedplayer = playercars[static_cast<size_t>(bus)];
        show(Animatedplayer, true);
        if (GameObject* copy = Animatedplayer.get()) car = copy->getComponent<engine::Animator>();
    }

    co_await engine::waitSeconds(9.0f);
    if (GameObject* chute = chuteOf(Animatedplayer.get())) {
        chute->setActive(true);
        engine::Log::info("animate player chlid name " + chute->name());
    }
    show(cam1, false);

    co_await engine::waitSeconds(0.7f);
    if (engine::Animator* a = plane.get()) a->play("Take 001");

    co_await engine::waitSeconds(5.0f);
    if (engine::Animator* a = car.get()) a->play("caranim");

    co_await engine::waitSeconds(5.0f);
    // The animator is switched off before the body is handed to physics, so the two don't both
    // drive the copy.
    if (engine::Animator* a = car.get()) a->setEnabled(false);
    if (GameObject* copy = Animatedplayer.get()) {
        // It leaves the plane that carried it.
        copy->transform().setParent(&transform(), true);
        // For now rb is the copy's body; beginDescent points it at the player's.
        rb = copy->getComponent<engine::Rigidbody>();
        if (engine::Rigidbody* body = rb.get()) {
            body->setUseGravity(true);
            body->setKinematic(false);
        }
    }

    co_await engine::waitSeconds(1.0f);
    beginDescent();

    co_await engine::waitSeconds(4.0f);
    show(MainCamera, true);
    show(cam3, false);
    show(tempplan, false);
    EnableEnemyCar();

    // Landing goes by the clock, 13 s after the descent began (4 + 9), not by contact with the
    // ground.
    co_await engine::waitSeconds(9.0f);
    land();

    co_await engine::waitSeconds(0.1f);
    // The showpiece cars go before finish brings on the level's own opponents.
    for (auto& o : Enemycars) show(o, false);
    show(startObject, false);
    show(canvas, true);
    finish();
}

// Swaps the animated copy for the real player car, placed at player_position with the parachute
// attached to it.
void mode2levels::beginDescent() {
    show(tempplan, false);
    if (GameObject* chute = chuteOf(Animatedplayer.get())) chute->setActive(false);
    show(Animatedplayer, false);
    const int bus = Prefs::getInt(PrefStrings::SelectedBus, 0);
    GameObject* player = PLayer_Car.get();
    if (player) {
        if (const GameObject* at = player_position.get())
            player->transform().setPositionAndRotation(at->transform().position(), at->transform().rotation());
        if (GameObject* chute = playerChute.get()) {
            chute->transform().setParent(&player->transform(), false);
            chute->setActive(true);
        }
        rb = player->getComponent<engine::Rigidbody>();
    }
    engine::Log::info("Selected bus is " + std::to_string(bus));
    // Without a player, rb may still hold the copy's body, so it is left alone here.
    if (engine::Rigidbody* body = player ? rb.get() : nullptr) {
        // The car's own values must be read before the lines below overwrite them, since land
        // restores from these.
        ownMass_ = body->mass();
        ownFreeze_[0] = body->freezeRotationX();
        ownFreeze_[1] = body->freezeRotationY();
        ownFreeze_[2] = body->freezeRotationZ();
        body->setVelocity({});
        body->setAngularVelocity({});
        body->setMass(bus == kHeavyBus ? kHeavyMass : kDescentMass);
        // Locks x and z so the car can't pitch or roll on the way down; the y lock stays as the
        // car had it.
        body->setFreezeRotation(true, ownFreeze_[1], true);
    }
    // Gravity belongs to the whole physics world, so it changes for other bodies too until land or
    // onDestroy resets it.
    setGravityY(bus == kHeavyBus ? kHeavyGravity : kDescentGravity);
    show(cam3, true);
    descentStarted_ = true;
}

// Undoes beginDescent. Before a descent, rb could be the copy's body and there are no saved
// values, hence the check on descentStarted_.
void mode2levels::land() {
    // Each vehicle weighs what it weighed before the descent, not one weight for all.
    if (engine::Rigidbody* body = descentStarted_ ? rb.get() : nullptr) {
        if (ownMass_ > 0) body->setMass(ownMass_);
        body->setFreezeRotation(ownFreeze_[0], ownFreeze_[1], ownFreeze_[2]);
    }
    show(playerChute, false);
    setGravityY(kNormalGravity);
    // Tells onDestroy and SkipCutScene that gravity is already back to normal.
    landed_ = true;
}

void mode2levels::reveal() {
    if (waitforlanding* w = wfl.get()) w->waitforlandingfunction();
}

// Does nothing for a player without a PlayerDriver. Switching off also clears gas and steering and
// sets the brake to full, so input from before doesn't linger; a vehicle marked as AI-controlled
// keeps its inputs.
void mode2levels::giveControls(bool on) {
    GameObject* player = PLayer_Car.get();
    auto* driver = player ? player->getComponent<PlayerDriver>() : nullptr;
    if (!driver) return;
    driver->setEnabled(on);
    if (on) return;
    if (auto* vc = player->getComponent<engine::VehicleController>(); vc && !vc->AIController) {
        vc->gasInput = 0;
        vc->steerInput = 0;
        vc->brakeInput = 1;
    }
}

void mode2levels::finish() {
    // The routine's end and a skip both lead here, and the start text must be shown once.
    if (finished_) return;
    finished_ = true;
    // The level's opponents come once the player is down, skipped or not.
    reveal();
    giveControls(true);
    if (GamePlayHud* hud = gamePlay.get()) hud->ShowStartText();
}

// Can arrive at any stage before the finish, so it sets the end state directly instead of relying
// on what the routine has done so far.
void mode2levels::SkipCutScene() {
    if (finished_) return;
    show(MainCamera, true);
    show(cam3, false);
    if (GameObject* player = PLayer_Car.get()) {
        if (const GameObject* at = positionAfterCutScene.get()) {
            player->transform().setPosition(at->transform().position());
            // Clears the speed gathered in the fall, which would otherwise carry on from the new
            // position.
            if (auto* body = player->getComponent<engine::Rigidbody>()) body->setVelocity({});
        }
    }
    show(playerChute, false);
    for (auto& o : Enemycars) show(o, false);
    show(canvas, true);
    // Skipped before the descent, there is no changed mass or gravity to restore. During it, land
    // must run before finish returns the controls.
    if (descentStarted_ && !landed_) land();
    if (wfl) {
        cancelInvoke();
        reveal();
        show(skipbutton, false);
    }
    finish();
    // Hiding the intro ends its routine and everything it shows.
    gameObject().setActive(false);
    // Still runs after the object is switched off; a skip before the descent finds this object not
    // yet hidden by the routine.
    show(tempplan, false);
}

void mode2levels::enableSkipButton() { show(skipbutton, true); }

void mode2levels::DisableSkipButton() { show(skipbutton, false); }

void mode2levels::FindPlayerCar() { PLayer_Car = engine::findWithTag(Tags::Player); }

// Gives indices into Enemycars for a level counted from 0: level 3 gives 1, 2 and 5. A level
// outside 0 to 9 gives an empty list.
std::vector<int> mode2levels::showpiecesForLevel(int selectedLevel) {
    static const std::vector<int> table[10] = {{0},       {0, 1},    {1, 2}, {1, 2, 5}, {4, 5, 6},
                                               {0, 3},    {0, 3},    {4, 5, 6}, {1, 2}, {4, 5, 6}};
    if (selectedLevel < 0 || selectedLevel > 9) return {};
    return table[selectedLevel];
}

std::vector<int> mode2levels::showpiecesForWeaponMode(int weaponMode) {
    static const std::vector<int> table[10] = {{0, 3},    {1, 2, 5}, {1, 2}, {1, 2, 5}, {4, 5, 6},
                                               {0, 3},    {1, 2, 5}, {4, 5, 6}, {1, 2}, {1, 2, 5}};
    if (weaponMode < 0 || weaponMode > 9) return {};
    return table[weaponMode];
}

// With none of the keys saved, mode and weapon mode both read 0, so the second table's first row
// applies and cars 0 and 3 are shown. A mode other than 0 or 1 shows none.
void mode2levels::EnableEnemyCar() {
    engine::Log::info("in enemy car function");
    std::vector<int> shown;
    const int mode = Prefs::getInt(kModeSelectionKey, 0);
    if (mode == 1) {
        shown = showpiecesForLevel(Prefs::getInt(kSelectedLevelKey, 0));
    } else if (mode == 0) {
        engine::Log::info("in Gun Selection");
        shown = showpiecesForWeaponMode(Prefs::getInt(kWeaponModeKey, 0));
    }
    // The tables name indices up to 6, so those beyond a shorter Enemycars list are passed over.
    for (int i : shown)
        if (i < static_cast<int>(Enemycars.size())) show(Enemycars[static_cast<size_t>(i)], true);
}
