#pragma once
#include <LinearMath/btQuaternion.h>
#include <LinearMath/btTransform.h>
#include <LinearMath/btVector3.h>

#include "engine/core/Quaternion.h"
#include "engine/core/Vector3.h"

// Conversions between the engine's maths types and Bullet's. Both use x, y, z (, w) in the
// same order and the same quaternion convention, so nothing is mirrored.
namespace engine::bullet {

inline btVector3 toBt(const Vector3& v) { return btVector3(v.x, v.y, v.z); }
inline btQuaternion toBt(const Quaternion& q) { return btQuaternion(q.x, q.y, q.z, q.w); }
inline Vector3 fromBt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline Quaternion fromBt(const btQuaternion& q) { return {q.x(), q.y(), q.z(), q.w()}; }
inline btTransform makeTransform(const Vector3& p, const Quaternion& q) { return btTransform(toBt(q), toBt(p)); }

} // namespace engine::bullet
