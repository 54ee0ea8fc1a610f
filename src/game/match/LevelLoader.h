#pragma once
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Prefab.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "game/match/EnviornmnetInfo.h"
#include "game/match/FlagNPCStruct.h"
#include "game/match/VSTypeLevelBaseHandler.h"

namespace engine {
class GameObject;
class Transform;
} // namespace engine

// Turns the saved match set-up into a match when the gameplay scene starts: the arena and
// its sky, the player's vehicle, the level object, and in Flag and VS the opponents and
// team-mates. Saved indices outside the scene's lists fall back to 0 with a warning.
// Everything it creates lives with the scene; the records stay readable for the match.
//
// Readable by name: "mode", "rndNum", "levelsArray.count", "levelsArray_gun.count",
// "Vs_levelsArray.count", "flagNPCCharacters.count", "flagNPCCharacters[i].name",
// "flagNPCCharacters[i].flagCount" (also writable with "set:" + that name).
class LevelLoader : public engine::Component {
    DERBY_COMPONENT(LevelLoader)
public:
    using ObjRef = engine::Ref<engine::GameObject>;

    std::vector<engine::Prefab> levelsArray;
    std::vector<engine::Prefab> levelsArray_gun;
    std::vector<engine::Prefab> Vs_levelsArray; // each carries a VSTypeLevelBaseHandler
    std::vector<engine::Prefab> playercars;
    std::vector<EnviornmnetInfo> Enviornment;
    ObjRef playerposition;
    ObjRef playerpositionlevel1;
    std::string DaySkyBox = "day", NightSkyBox = "night";
    std::vector<FlagNPCStruct> flagNPCCharacters;
    std::vector<engine::Prefab> EnemyFlagCars; // each template's own pose is its spawn
    std::vector<ObjRef> AiPlayercars;
    std::vector<engine::Prefab> EnemyVSCars; // by vehicle number
    std::vector<ObjRef> Screens;
    std::vector<ObjRef> VSModeEnemyVehicles;
    std::vector<ObjRef> VSModeAIVehicles;
    engine::Ref<VSTypeLevelBaseHandler> VsLevelHandler;
    ObjRef airStrikePosition;
    engine::Prefab airStrikePrefab1and2, airStrikePrefab3;
    int mode = 0;
    int rndNum = 0;

    // What the start built (runtime).
    std::string skyBox;
    ObjRef arena, player, level;

    // Seconds before a destroyed Flag opponent comes back.
    static constexpr float kFlagRespawnSeconds = 10.0f;
    static constexpr int kFlagOpponentsMax = 5;

    LevelLoader();
    void start() override;

    // Levels in the list of a mode (0, 1, 3); 0 for Flag and unknown modes.
    int levelCount(int modeNumber) const;
    // The level a match of that mode is built with: the saved "SelectedLevel", or 0 when it
    // lies outside the mode's list. Flag has no list; a negative level counts as 0 there.
    // Every part of the match uses this one value.
    int levelFor(int modeNumber) const;

    void CarInitAfter30(int index);
    void ChangeSkyBox();
    static engine::GameObject* GetChildObject(const engine::Transform& parent, const std::string& tag);
    void VsRndNumber();

private:
    void derby();
    void shooting();
    void flag();
    void vs();
    void hideScreens();
    void buildArena(int entry);
    void buildPlayer(const engine::GameObject* at);
    engine::GameObject* buildLevel(const std::vector<engine::Prefab>& list, int levelIndex);
    void markSkipButton();
    int savedIndex(const std::string& key, int count) const;
    engine::Routine CarInitWait(int k);
    void nameRecord(const FlagNPCStruct& r);
};
