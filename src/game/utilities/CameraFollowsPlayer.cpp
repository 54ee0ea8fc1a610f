#include "game/utilities/CameraFollowsPlayer.h"

#include "engine/vehicle/FollowCamera.h"
#include "game/match/GamePlayHud.h"

void CameraFollowsPlayer::update() {
    auto* follow = getComponent<engine::FollowCamera>();
    if (!follow) return;
    // The HUD's player, not the first "Player" tag: Derby wrecks carry that tag too.
    auto* hud = engine::findObjectOfType<GamePlayHud>();
    engine::GameObject* player = hud ? hud->Player.get() : nullptr;
    if (player && follow->target.get() != player) {
        follow->target = player;
        follow->snap();
    }
}
