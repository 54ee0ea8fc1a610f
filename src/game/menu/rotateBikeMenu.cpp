/*
 * Turns the object by an equal angle on each physics step while the flags allow it: speed 50 with
 * a 0.02 s step gives 1 degree.
 */
#include "game/menu/rotateBikeMenu.h"

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"

void rotateBikeMenu::fixedUpdate() {
    engine::Vector3 axis;
    if (xx) axis = {1, 0, 0};
    else if (yy) axis = {0, 1, 0};
    else if (zz) axis = {0, 0, 1};
    else return;
    float degrees = 0;
    if (forword) degrees = -speed * engine::Time::fixedDeltaTime();
    else if (reverse) degrees = speed * engine::Time::fixedDeltaTime();
    else return;
    transform().rotate(axis * degrees);
}
