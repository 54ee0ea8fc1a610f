/*
 * The destructor sits here because deleting the owned Bullet objects needs their complete types.
 */
#include "engine/physics/internal/BodyRecord.h"

#include <btBulletCollisionCommon.h>

namespace engine::bullet {

BodyRecord::~BodyRecord() = default;

} // namespace engine::bullet
