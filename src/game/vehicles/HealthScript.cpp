#include "game/vehicles/HealthScript.h"

#include "engine/render/MeshRenderer.h"

#include <algorithm>

#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/render/RenderSystem.h"
#include "engine/store/Prefs.h"
#include "engine/vehicle/VehicleController.h"
#include "game/cinematics/SlowMoCameraEffect.h"
#include "game/match/FlagModeScript.h"
#include "game/match/MatchEvents.h"
#include "game/state/Constant.h"
#include "game/state/Operations.h"
#include "game/state/PrefStrings.h"
#include "game/state/Tags.h"
#include "game/utilities/ComponentCalls.h"
#include "game/weapons/ShootController.h"
#include "game/vehicles/AICarController.h"
#include "game/vehicles/EnemyDamage.h"
#include "game/weapons/CarController.h"
#include "game/weapons/MissileSystem.h"

using engine::GameObject;

using Op = Operations;

namespace {
// Without a match (no HUD: a sandbox, a test) there is no level list to check the saved
// level against; no list holds more levels than this.
constexpr int kLevelsWithoutMatch = 100;

void show(const engine::Ref<GameObject>& o, bool on) {
    if (GameObject* g = o.get()) g->setActive(on);
}
} // namespace

HealthScript::HealthScript() {
    expose("Damage", [this](const engine::Args& a) { Damage(a.empty() ? 0.0f : a[0].asFloat()); });
    exposeField("currentHealth", [this] { return engine::Value(currentHealth); });
    exposeField("startingHealth", [this] { return engine::Value(startingHealth); });
    exposeField("mode", [this] { return engine::Value(mode); });
}

bool HealthScript::inGameplayScene() { return engine::SceneManager::activeSceneName() == Constant::GameplayScreen; }

void HealthScript::start() {
    mode = engine::Prefs::getInt(PrefStrings::ModeSelection, 0);
    if (inGameplayScene()) Menu = MatchEvents::findHud();
    if (mode == 0 || mode == 1) {
        const int level = matchLevel();
        if (gameObject().compareTag(Tags::Player))
            startingHealth += 20.0f * static_cast<float>(level);
        else if (gameObject().compareTag(Tags::Enemy) && !isBoss)
            startingHealth += 5.0f * static_cast<float>(level);
    }
    currentHealth = startingHealth;
    if (mode == 3) show(missileLaunchSys, false);
    // The bar over the roof is for opponents and team-mates; the player's own would float
    // in front of the follow camera (the HUD shows the player's health). Only its drawing
    // is switched off: the object stays as the rules left it.
    if (gameObject().compareTag(Tags::Player))
        if (GameObject* bar = HealthBar.get())
            for (auto* r : bar->getComponentsInChildren<engine::MeshRenderer>(true)) r->setEnabled(false);
}

int HealthScript::matchLevel() const {
    // The level the match was built with, so the bonus matches the opponents on the field.
    if (const MatchEvents* match = events()) return match->matchLevel();
    const int saved = engine::Prefs::getInt(PrefStrings::SelectedLevel, 0);
    if (saved >= 0 && saved < kLevelsWithoutMatch) return saved;
    engine::Log::warning("HealthScript: saved \"" + PrefStrings::SelectedLevel + "\" = " + std::to_string(saved) +
                         " is out of range; no level bonus");
    return 0;
}

MatchEvents* HealthScript::events() const { return MatchEvents::of(Menu.get()); }

void HealthScript::update() {
    // A repaired vehicle stops smoking.
    if (fraction() > 0.5f) show(SmokeParticle, false);
    if (!fellOut_ && transform().position().y < kOutOfWorldY) fellOutOfTheWorld();
}

void HealthScript::fellOutOfTheWorld() {
    fellOut_ = true;
    GameObject& self = gameObject();
    engine::Log::info("HealthScript: \"" + self.name() + "\" fell out of the world; destroyed");
    if (self.compareTag(Tags::Enemy) || self.compareTag(Tags::AIPlayerCharacter)) {
        Damage(std::max(currentHealth, 0.0f) * 2 + 1); // enough at any size of health
    } else if (self.compareTag(Tags::Player) && !wreck) {
        // A shield keeps off harm, not the fall.
        currentHealth = -1;
        if (inGameplayScene())
            if (MatchEvents* match = events()) match->playerHealthChanged(fraction());
        destroyPlayer();
    }
}

bool HealthScript::shieldUp() const {
    const CarController* powerUps = gameObject().getComponentInChildren<CarController>();
    return powerUps && powerUps->IsSheildActive;
}

void HealthScript::Damage(float damage) {
    const GameObject& self = gameObject();
    // A Derby wreck carries the "Player" tag after its destruction; bumping it must not fail
    // the match, so a wreck only loses health.
    const bool player = self.compareTag(Tags::Player) && !wreck;
    if (!(player && shieldUp())) currentHealth -= damage;

    if (self.compareTag(Tags::Enemy) || self.compareTag(Tags::AIPlayerCharacter)) {
        if (GameObject* bar = HealthBar.get()) {
            engine::Vector3 s = bar->transform().localScale();
            pos = {s.x, s.y, fraction()};
            bar->transform().setLocalScale(pos);
        }
        if (currentHealth < 0 && enabled())
            destroyOpponent();
        else if (fraction() <= 0.5f)
            show(SmokeParticle, true);
    } else if (player) {
        const bool gameplay = inGameplayScene();
        if (gameplay)
            if (MatchEvents* match = events()) match->playerHealthChanged(fraction());
        if (currentHealth < 0) {
            // No once-only guard here: the failure steps repeat on every later hit.
            destroyPlayer();
        } else if (fraction() <= 0.5f) {
            show(SmokeParticle, true);
        }
    }
}

void HealthScript::destroyOpponent() {
    GameObject& self = gameObject();
    wreck = true;
    Constant::EnemyTaskLevelBase -= 1;
    show(HealthBar, false);
    if (auto* vc = self.getComponent<engine::VehicleController>()) vc->setEnabled(false);
    if (auto* ai = self.getComponent<AICarController>()) ai->setEnabled(false);
    if (auto* dmg = self.getComponent<EnemyDamage>()) dmg->setEnabled(false);
    setEnabled(false);
    // Drawn, the wheels stay on the wreck until the vehicle leaves play: hidden now, they
    // left its body floating over the ground.
    if (!drawn()) show(Wheel, false);
    if (mode == 1) stopGun();
    if (mode == 2)
        if (auto* flags = self.getComponent<FlagModeScript>()) flags->OnDestroyCar();
    if (mode == 3)
        if (MatchEvents* match = events()) {
            if (self.compareTag(Tags::AIPlayerCharacter)) match->vsVehicleDestroyed(MatchEvents::Side::TeamMate);
            else if (self.compareTag(Tags::Enemy)) match->vsVehicleDestroyed(MatchEvents::Side::Opponent);
        }
    startRoutine(HideCar());
}

void HealthScript::destroyPlayer() {
    if (inGameplayScene()) {
        for (MissileSystem* launcher : ComponentCalls::findAll<MissileSystem>()) launcher->playerActive = false;
        // Inside a physics step the match hears of it when the step ends, after everything
        // the same contact or blast destroyed: a last opponent destroyed with the player wins.
        if (!engine::Time::inFixedStep()) reportPlayerDestroyed();
        else if (!reportPending_) startRoutine(reportAtStepEnd());
        if (mode == 1) stopGun();
    }
    startRoutine(HideCar());
}

void HealthScript::reportPlayerDestroyed() {
    if (MatchEvents* match = events()) match->playerDestroyed();
}

engine::Routine HealthScript::reportAtStepEnd() {
    reportPending_ = true;
    co_await engine::nextFixedStep();
    reportPending_ = false;
    reportPlayerDestroyed();
}

void HealthScript::stopGun() {
    if (auto* gun = gameObject().getComponentInChildren<ShootController>()) gun->setEnabled(false);
}

engine::Routine HealthScript::HideCar() {
    GameObject& self = gameObject();
    if (auto* slowMo = self.getComponent<SlowMoCameraEffect>()) slowMo->SlowMoEffect();
    if (auto* source = self.getComponent<engine::AudioSource>()) {
        source->clip = DestroySoundClip;
        source->play();
    }
    currentHealth = 0;
    const bool player = self.compareTag(Tags::Player) && !wreck;
    // What is seen of a wreck only matters when something draws it; a headless match keeps
    // the bare sequence, whose every object's state its pinned hash reads.
    const bool looks = drawn();
    // Drawn, the intact body stays until the wreck takes its place: hidden at once, it left
    // the wheels floating alone for that moment.
    if (!looks) show(NotDestroyedObjects, false);
    co_await engine::waitSeconds(0.3f);
    show(NotDestroyedObjects, false);
    show(destroyedObjects, true);
    if (mode == 0) self.setTag(Tags::Player);
    co_await engine::waitSeconds(3.5f);
    // The vehicle leaves play; the player's wreck stays in sight under the failure panel.
    if (looks && player) leaveWreck();
    else if (looks) show(Wheel, false);
    self.setActive(false);
}

bool HealthScript::drawn() { return engine::RenderSystem::drawing(); }

void HealthScript::leaveWreck() {
    GameObject* body = destroyedObjects.get();
    if (!body || &body->transform().root().gameObject() != &gameObject()) return; // left already
    GameObject& remains = GameObject::create(gameObject().name() + "Wreck");
    remains.transform().setPositionAndRotation(transform().position(), transform().rotation());
    for (const engine::Ref<GameObject>* part : {&destroyedObjects, &Wheel, &SmokeParticle})
        if (GameObject* g = part->get()) g->transform().setParent(&remains.transform());
}
