#pragma once

// Builds the gameplay scene ("GamePlayNew") from data/: the main camera, the HUD canvas and
// the LevelLoader with its arenas, vehicle templates, spawn points and the level objects of
// every mode (data/levels/*.json). The loader builds the chosen match when the scene starts.
struct GameplaySceneBuilder {
    static void build();
};
