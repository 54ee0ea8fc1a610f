#pragma once
#include "engine/core/Component.h"
#include "engine/core/Prefab.h"
#include "engine/core/Ref.h"

class LevelLoader;
struct FlagNPCStruct;

// The flags one Flag-match vehicle holds (the player's and each opponent's). An opponent
// keeps its count in its record of the level loader too, which the result table reads; when
// destroyed it drops its flags as a bundle and the loader brings a fresh copy back. The
// loader sets `index` and `levelLoader` as it creates the opponent, so a car wrecked in its
// first seconds still names its own record.
//
// Readable by name: "flagCount", "index".
class FlagModeScript : public engine::Component {
    DERBY_COMPONENT(FlagModeScript)
public:
    int index = 0; // the opponent's record in the loader's list; unused on the player's car
    engine::Ref<LevelLoader> levelLoader;
    int flagCount = 0;
    engine::Prefab FladDroperPrefab; // the bundle left where the car was destroyed

    FlagModeScript();

    void start() override;

    void FlagAdd(int flagNum);
    // The opponent was destroyed: its flags drop as a bundle and a fresh copy comes back
    // later with none.
    void OnDestroyCar();

private:
    FlagNPCStruct* record() const;
};
