#include "game/vehicles/HealthScript.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneManager.h"
#include "engine/store/Prefs.h"
#include "engine/vehicle/VehicleController.h"
#include "game/state/Constant.h"
#include "game/state/PrefStrings.h"
#include "game/state/Tags.h"
#include "game/utilities/ComponentCalls.h"
#include "game/vehicles/EnemyDamage.h"

using engine::GameObject;

namespace {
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
    if (mode == 0 || mode == 1) {
        int level = engine::Prefs::getInt(PrefStrings::SelectedLevel, 0);
        if (gameObject().compareTag(Tags::Player))
            startingHealth += 20.0f * level;
        else if (gameObject().compareTag(Tags::Enemy) && !isBoss)
            startingHealth += 5.0f * level;
    }
    currentHealth = startingHealth;
    if (inGameplayScene()) Menu = ComponentCalls::findInScene("GamePlayHud");
    if (mode == 3) show(missileLaunchSys, false);
}

void HealthScript::update() {
    // A repaired vehicle stops smoking.
    if (fraction() > 0.5f) show(SmokeParticle, false);
}

bool HealthScript::shieldUp() const {
    return ComponentCalls::readBool(ComponentCalls::findOn(gameObject(), "CarController"), "IsSheildActive");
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
        if (gameplay) ComponentCalls::call(Menu.get(), "UpdateHeealth", {fraction()});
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
    ComponentCalls::setEnabled(self.getComponentByName("AICarController"), false);
    if (auto* dmg = self.getComponent<EnemyDamage>()) dmg->setEnabled(false);
    setEnabled(false);
    show(Wheel, false);
    if (mode == 1) stopGun();
    if (mode == 2) ComponentCalls::call(self.getComponentByName("FlagModeScript"), "OnDestroyCar");
    if (mode == 3) {
        if (self.compareTag(Tags::AIPlayerCharacter)) decreaseHudCounter("VSModeAICarCount");
        else if (self.compareTag(Tags::Enemy)) decreaseHudCounter("VSModeEnemyCarCount");
    }
    startRoutine(HideCar());
}

void HealthScript::destroyPlayer() {
    if (inGameplayScene()) {
        for (engine::Component* launcher : ComponentCalls::findAllInScene("MissileSystem"))
            ComponentCalls::write(launcher, "playerActive", false);
        ComponentCalls::call(Menu.get(), "ShowFailedDialog");
        if (mode == 1) stopGun();
    }
    startRoutine(HideCar());
}

void HealthScript::stopGun() { ComponentCalls::setEnabled(ComponentCalls::findOn(gameObject(), "ShootController"), false); }

void HealthScript::decreaseHudCounter(const char* field) {
    engine::Component* hud = Menu.get();
    if (!hud) return;
    ComponentCalls::write(hud, field, ComponentCalls::readInt(hud, field) - 1);
}

engine::Routine HealthScript::HideCar() {
    GameObject& self = gameObject();
    ComponentCalls::call(self.getComponentByName("SlowMoCameraEffect"), "SlowMoEffect");
    if (auto* source = self.getComponent<engine::AudioSource>()) {
        source->clip = DestroySoundClip;
        source->play();
    }
    currentHealth = 0;
    show(NotDestroyedObjects, false);
    co_await engine::waitSeconds(0.3f);
    show(destroyedObjects, true);
    if (mode == 0) self.setTag(Tags::Player);
    co_await engine::waitSeconds(3.5f);
    self.setActive(false);
}
