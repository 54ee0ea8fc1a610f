/*
 * Goes through the tags in turn, sharing one chain count across them while the distance limit
 * starts afresh at Distance for each tag.
 */
#include "game/weapons/ChainDamage.h"

#include "engine/core/Runtime.h"

using namespace engine;

void ChainDamage::Initialize() {
    int made = 0;
    const Vector3 here = transform().position();
    const Vector3 forward = transform().forward();
    for (const std::string& tag : TargetTag) {
        float best = static_cast<float>(Distance);
        for (GameObject* o : findAllWithTag(tag)) {
            const Vector3 to = o->transform().position() - here;
            const float d = to.magnitude();
            const float dot = Vector3::dot(to.normalized(), forward);
            if (d >= best) continue;
            if (ChainObject.valid() && dot >= Direction && made <= NumberChain) {
                GameObject& chain = instantiate(ChainObject, here, transform().rotation());
                if (to.sqrMagnitude() > 0) chain.transform().setRotation(Quaternion::lookRotation(to));
                chains.emplace_back(&chain);
                ++made;
            }
            // Lowered even when no chain was thrown: targets found at 80, 60 and 70 straight ahead
            // get chains for 80 and 60 only.
            best = d;
        }
    }
}
