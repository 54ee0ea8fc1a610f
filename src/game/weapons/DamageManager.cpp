/*
 * Passes incoming damage on to the vehicle and shows it. ApplyDamage, also exposed by name, plays
 * a hit sound, forwards the amount to HealthScript and has hitTextAssign put a number on the menu
 * canvas. HP is only read here: it gates damage and gives the percentage, measured against the
 * value it had at start. Dead is a separate step that ApplyDamage does not call itself.
 */
#include "game/weapons/DamageManager.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/Random.h"
#include "engine/core/Runtime.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/state/Tags.h"
#include "game/vehicles/HealthScript.h"
#include "game/vehicles/UIDamageText.h"

using namespace engine;

DamageManager::DamageManager() {
    expose("ApplyDamage", [this](const Args& a) { ApplyDamage(a.empty() ? 0.0f : a[0].asFloat()); });
}

void DamageManager::start() {
    _fullHP = HP;
    if (GameObject* menu = findWithTag(Tags::Menu)) carInfoCanves = menu;
    audioSource = getComponent<AudioSource>();
}

float DamageManager::GetHPPercentValue() const {
    return _fullHP != 0 ? static_cast<float>(HP) / static_cast<float>(_fullHP) : 0.0f;
}

void DamageManager::ApplyDamage(float amount) {
    // Only a negative HP blocks the hit; at exactly 0 it still goes through.
    if (HP < 0) return;
    if (!HitSound.empty())
        if (AudioSource* s = audioSource.get(); s && !s->isPlaying()) {
            // Reached only while the source is silent, so rapid hits do not cut off a sound still
            // playing.
            s->clip = HitSound[static_cast<size_t>(Random::range(0, static_cast<int>(HitSound.size())))];
            s->play();
        }
    if (auto* health = getComponent<HealthScript>()) health->Damage(amount);
    // Shown at ten times the amount with the fraction cut off: 2.57 appears as -25.
    hitTextAssign(static_cast<int>(amount * 10));
}

GameObject* DamageManager::hitTextAssign(int n) {
    GameObject* canvas = carInfoCanves.get();
    if (!canvas || !hitDamageTextPrefab.valid()) return nullptr;
    GameObject& t = instantiate(hitDamageTextPrefab, hitDamageTextPrefab.position, hitDamageTextPrefab.rotation);
    t.transform().setParent(&canvas->transform(), false);
    auto* rect = t.getComponent<RectTransform>();
    if (!rect) rect = &t.addComponent<RectTransform>();
    rect->anchorMin = rect->anchorMax = {0.5f, 0.7f};
    const float x = static_cast<float>(Random::range(-50, 50));
    const float y = static_cast<float>(Random::range(100, 200));
    rect->anchoredPosition = {x, y};
    t.transform().setLocalPosition({x, y, 0});
    t.transform().setLocalRotation(canvas->transform().localRotation());
    const std::string text = hitText(n);
    if (auto* floating = t.getComponent<UIDamageText>()) floating->StartText(text);
    else if (auto* label = t.getComponentInChildren<Text>()) label->text = text;
    return &t;
}

void DamageManager::Dead() {
    GameObject& self = gameObject();
    if (Effect.valid()) {
        instantiate(Effect, transform().position(), transform().rotation());
        // Emptied so that a second call before the object is gone makes no second effect.
        Effect = {};
    }
    // Told before it goes: a receiver still finds the object whole.
    self.sendMessage("OnDead");
    destroy(self);
}
