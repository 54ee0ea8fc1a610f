#pragma once

namespace engine {
class GameObject;
}

// The match banner under the HUD canvas: a centred text with its voice, whose animation
// shows "DEATH MATCH!", "FIGHT!" and " LET'S FIGHT!" and at its end hides the banner and
// arms the player's kit launcher. Built hidden; the HUD shows it as its start text.
struct BannerBuilder {
    // Event times in the banner's clip (seconds of game time after it is shown).
    static constexpr float kText1At = 0.0f;
    static constexpr float kText2At = 1.2f;
    static constexpr float kText3At = 2.1f;
    static constexpr float kEndAt = 3.3f;

    static engine::GameObject& build(engine::GameObject& canvas);
};
