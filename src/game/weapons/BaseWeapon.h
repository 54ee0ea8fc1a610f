#pragma once
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

// Base of the game's projectiles and damage sources: who fired it and which tags it seeks or
// spares.
class BaseWeapon : public engine::Component {
    DERBY_COMPONENT(BaseWeapon)
public:
    engine::Ref<engine::GameObject> Owner;
    std::vector<std::string> TargetTag;
    std::vector<std::string> IgnoreTag;

    virtual void Initialize() {}
    // False for an object whose tag is one of IgnoreTag.
    bool DoDamageCheck(const engine::GameObject& obj) const;

    void start() override { Initialize(); }
};
