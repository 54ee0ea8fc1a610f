#pragma once
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"

namespace engine {
class GameObject;
}
class AICarController;

// The arena's flags in a Flag match: one at a time, at a random place, the next a second
// after the last was taken, and the opponents' AI told where it is. Outside Flag matches it
// switches itself off, flags and all.
//
// Readable by name: "curentFlagIndex", "AllAiAvil", "shown" (the index of the flag on show,
// -1 for none).
class FlagsActiveDeactive : public engine::Component {
    DERBY_COMPONENT(FlagsActiveDeactive)
public:
    std::vector<engine::Ref<engine::GameObject>> Flags;
    std::vector<engine::Ref<AICarController>> aiCarController;
    int curentFlagIndex = 0;
    bool AllAiAvil = false;

    static constexpr float kFirstFlagWait = 5.0f;
    static constexpr float kNextFlagWait = 1.0f;

    FlagsActiveDeactive();

    void awake() override;
    void start() override;

    void NextFlagActive();
    // The flag on show, or null between flags.
    engine::GameObject* shownFlag() const;

private:
    engine::Routine firstFlag();
    engine::Routine nextFlag();
    void refreshControllers();
};
