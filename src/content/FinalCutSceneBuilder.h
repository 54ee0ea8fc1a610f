#pragma once

namespace engine {
class GameObject;
}

class FinalScene;

// The stage of a won Derby or Shooting match's final cut-scene, under the HUD's
// "FinalCutScene" object so it shows with it: the player's vehicle as a display model on a
// floor far from the arenas (handed to FinalScene), its engine start and spinning tyres,
// and three cut-scene cameras a CutSceneController cycles. Built for Derby and Shooting
// matches only (the saved mode), the ones that end on it.
struct FinalCutSceneBuilder {
    static constexpr float kStageZ = 3000; // well away from every arena
    static constexpr float kCameraDepth = 20; // above the match camera
    static void build(engine::GameObject& finalScene, FinalScene& scene);
};
