// The arena sandbox's invulnerable cars: nobody is destroyed, yet every hit still counts, so a
// soak can tell that the guns hurt.
#include <gtest/gtest.h>

#include "content/ArenaSandbox.h"
#include "engine/core/Engine.h"
#include "game/vehicles/HealthScript.h"
#include "support/GameSceneTest.h"

using namespace engine;

namespace {

class ArenaSandboxTest : public support::GameSceneTest {};

TEST_F(ArenaSandboxTest, InvulnerableCarsLoseEveryHitYetSurviveAMatchOfFire) {
    Runtime rt;
    ArenaSandbox::Options options{0, 2, /*invulnerable=*/true};
    options.withNav = false;
    auto cars = ArenaSandbox::build(rt, options);
    ASSERT_EQ(cars.size(), 2u);
    rt.advance(0.1);
    auto* health = cars[1]->getComponent<HealthScript>();
    ASSERT_TRUE(health);
    // The softest opponent's shot, the player's guns, a rocket.
    for (float damage : {1.5f, 6.0f, 12.0f, 50.0f}) {
        const float before = health->currentHealth;
        health->Damage(damage);
        EXPECT_FLOAT_EQ(before - health->currentHealth, damage) << "a hit of " << damage << " was lost";
    }
    // Five minutes of the hardest gun at its cadence, from seven cars, leave it standing.
    const float matchOfFire = 12.0f * 2 * 300 * 7;
    EXPECT_GT(health->currentHealth, matchOfFire);
}

} // namespace
