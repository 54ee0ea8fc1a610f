#pragma once

namespace engine {
class GameObject;
} // namespace engine

// Builds the in-match canvas into the current scene: a root "Canvas" tagged "Menu" carrying
// GamePlayHud, with its panels, buttons, texts and bars as children. Call inside a build.
struct HudBuilder {
    static engine::GameObject& build();
};
