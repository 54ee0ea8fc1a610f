#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Prefab.h"
#include "engine/core/Ref.h"

namespace engine {
class AudioClip;
class AudioSource;
} // namespace engine

// Turns the weapons kit's damage ("ApplyDamage" with an amount) into vehicle damage through
// the vehicle's HealthScript, with a hit sound and a floating damage number on the "Menu"
// canvas. HP is the kit's own figure; the vehicle's health lives in HealthScript.
class DamageManager : public engine::Component {
    DERBY_COMPONENT(DamageManager)
public:
    std::vector<std::shared_ptr<engine::AudioClip>> HitSound;
    engine::Prefab Effect;
    int HP = 100;
    int _fullHP = 100;
    engine::Event<float> OnHPChanged;
    engine::Ref<engine::GameObject> carInfoCanves;
    engine::Prefab hitDamageTextPrefab;
    engine::Ref<engine::AudioSource> audioSource;

    DamageManager();

    float GetHPPercentValue() const;
    void ApplyDamage(float amount);
    // The floating number: "-" followed by n. Returns the text object made (null without a
    // template or canvas).
    engine::GameObject* hitTextAssign(int n);
    void Dead();

    // The floating text for n.
    static std::string hitText(int n) { return "-" + std::to_string(n); }

    void start() override;
};
