/*
 * Rebuilds the opponent list on every update and, when ShootEnemy() is called directly or by its
 * exposed name, measures each entry against rang.
 */
#include "game/weapons/Shoot.h"

#include "game/state/Tags.h"

using namespace engine;

Shoot::Shoot() {
    expose("ShootEnemy", [this](const Args&) { ShootEnemy(); });
    expose("StopShooting", [this](const Args&) { StopShooting(); });
}

void Shoot::StartShooting() {
    IsEnemy = true;
    targets.clear();
    for (GameObject* e : findAllWithTag(Tags::Enemy)) targets.emplace_back(e);
    IsEnemy = false;
}

void Shoot::ShootEnemy() {
    const Vector3 here = transform().position();
    // The loop does not stop at a match: with targets at 10 and 25 and rang 30, it ends facing the
    // second.
    for (count = 0; count < static_cast<int>(targets.size()); ++count) {
        GameObject* t = targets[static_cast<size_t>(count)].get();
        // An opponent may have gone since the list was built.
        if (!t) continue;
        distaceFromEnemy = Vector3::distance(t->transform().position(), here);
        if (distaceFromEnemy > rang) continue;
        currentTarget = t;
        const Vector3 to = t->transform().position() - here;
        if (to.sqrMagnitude() > 1e-8f) transform().setRotation(Quaternion::lookRotation(to));
        if (GameObject* b = bullet.get()) b->setActive(true);
    }
}
