/*
 * Sets the object's world rotation to identity in lateUpdate, overriding its parent's turn.
 */
#include "game/cinematics/SlowMoObjectRotation.h"

#include "engine/core/GameObject.h"
#include "engine/core/Quaternion.h"
#include "engine/core/Transform.h"

void SlowMoObjectRotation::lateUpdate() { transform().setRotation(engine::Quaternion::identity()); }
