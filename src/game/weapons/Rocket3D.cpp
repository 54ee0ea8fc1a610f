/*
 * Gives the HUD one rocket when an eligible collider enters, then hides the pick-up; if no HUD is
 * found, it stays in place.
 */
#include "game/weapons/Rocket3D.h"

#include "engine/audio/AudioSource.h"
#include "engine/physics/Collider.h"
#include "game/match/GamePlayHud.h"
#include "game/state/Tags.h"
#include "game/utilities/ComponentCalls.h"
#include "game/weapons/PickupRules.h"

void Rocket3D::onTriggerEnter(engine::Collider& other) {
    // Blocks a second collider of the same car after the pick-up is hidden.
    if (!gameObject().activeInHierarchy() || !PickupRules::isPlayer(other)) return;
    Gp = ComponentCalls::find<GamePlayHud>();
    if (GamePlayHud* hud = Gp.get()) {
        hud->AddRocket(1);
        gameObject().setActive(false);
        if (engine::AudioSource* s = sound.get()) s->play();
    }
}
