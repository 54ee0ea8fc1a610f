#include "game/weapons/shield3D.h"

#include "engine/audio/AudioSource.h"
#include "engine/physics/Collider.h"
#include "game/match/GamePlayHud.h"
#include "game/state/Tags.h"
#include "game/utilities/ComponentCalls.h"
#include "game/weapons/PickupRules.h"

void shield3D::onTriggerEnter(engine::Collider& other) {
    // Once taken it is gone, even if a second collider of the car enters in the same step.
    if (!gameObject().activeInHierarchy() || !PickupRules::isPlayer(other)) return;
    Gp = ComponentCalls::find<GamePlayHud>();
    if (engine::AudioSource* s = sound.get()) s->play();
    if (GamePlayHud* hud = Gp.get()) {
        hud->AddShield(1);
        gameObject().setActive(false);
    }
}
