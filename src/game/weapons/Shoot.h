#pragma once
#include <vector>

#include "engine/core/Engine.h"

// A minimal aimer: keeps the list of opponents and, when asked, faces the last one in range
// and shows its bullet object.
class Shoot : public engine::Component {
    DERBY_COMPONENT(Shoot)
public:
    using ObjRef = engine::Ref<engine::GameObject>;

    Shoot();

    float rang = 30;
    std::vector<ObjRef> targets;
    ObjRef bullet;
    ObjRef currentTarget;
    float distaceFromEnemy = 0;
    bool IsEnemy = false;
    int count = 0;

    void ShootEnemy();
    void StartShooting();
    void StopShooting() {}

    void update() override { StartShooting(); }
};
