// A car left on its roof sets itself back on its wheels after a few seconds.
#include <gtest/gtest.h>

#include "content/ArenaSandbox.h"
#include "engine/core/Engine.h"
#include "engine/physics/Rigidbody.h"
#include "engine/store/Prefs.h"
#include "engine/vehicle/VehicleController.h"
#include "game/state/Constant.h"

using namespace engine;

// Runs the same car with autoUpright on and then off: it settles, is flipped in the air, and is
// checked after 2 s and 5 s. The second pass shows that it does not right itself without the flag.
TEST(VehicleRecoveryTest, TippedCarIsSetUprightAfterItsDelayOnlyWhenAllowed) {
    for (bool allowed : {true, false}) {
        Prefs::resetForTests();
        Constant::reset();
        Log::setStderrEnabled(false);
        Runtime rt;
        auto cars = ArenaSandbox::build(rt, {0, 1, true, false});
        GameObject& car = *cars[0];
        auto* vc = car.getComponent<VehicleController>();
        vc->autoUpright = allowed;
        vc->canControl = false; // sit still while settling
        rt.advance(1.0);
        vc->canControl = true;
        auto* rb = car.getComponent<Rigidbody>();
        rb->movePosition(rb->position() + Vector3{0, 1.5f, 0});
        // Roll 180 makes up.y cos 180 = -1, while yaw 30 gives a heading that the recovery could
        // lose.
        rb->moveRotation(Quaternion::euler(0, 30, 180)); // on its roof
        rt.advance(2.0);
        EXPECT_LT(car.transform().up().y, 0) << "still on its roof before the delay";
        // 2 + 3 = 5 s since the flip, so the delay and the righting must both fit in that time.
        rt.advance(3.0);
        if (allowed) {
            // 0.95 is about cos 18, so up to 18 degrees of lean passes.
            EXPECT_GT(car.transform().up().y, 0.95f);
            EXPECT_NEAR(car.transform().eulerAngles().y, 30, 5) << "keeps its heading";
        } else {
            EXPECT_LT(car.transform().up().y, 0);
        }
        Log::setStderrEnabled(true);
    }
}
