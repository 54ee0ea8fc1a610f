#pragma once
#include "engine/core/Engine.h"

// The match's driving lesson: a chain of hint windows (accelerate, brake, steer left, steer
// right). While a window is up the match is frozen through the time-scale owner, under the
// tutorial's rank: a pause above it keeps holding the clock whatever the lesson does.
// A tap on a window (ClickPointerGamePlay) hides it; two seconds of play later the next one
// shows. Closed for good once "DoneTutorial" is 1.
class TutorialGamePlay : public engine::Component {
    DERBY_COMPONENT(TutorialGamePlay)
public:
    enum class WindowType { Race = 0, Brake, Left, Right, Done };
    using ObjRef = engine::Ref<engine::GameObject>;

    static constexpr float kGapSeconds = 2.0f;

    ObjRef RaceWindow, BrakeWindow, LeftWindow, RightWindow;
    ObjRef MianObject; // the lesson's root
    // The first window comes up, frozen, once the start text has been shown and has gone
    // (so the match has begun). Without a start text it comes up at the first frame; Done
    // shows none.
    ObjRef StartText;
    WindowType firstWindow = WindowType::Done;
    // A short text shown when the chain ends (hides itself); may be absent.
    ObjRef DoneText;

    TutorialGamePlay();
    void onEnable() override;
    void start() override;
    void update() override;
    void onDisable() override;
    void onDestroy() override;

    void ActiveWindow(WindowType windowType);
    void HideWindow(WindowType windowType);
    engine::Routine WaitForShowWindow(WindowType windowType);

    engine::GameObject* windowOf(WindowType windowType) const;
    // The window up now, or Done.
    WindowType shown() const;
    // Whether the lesson holds the tutorial's rank of the clock.
    bool frozen() const;
    // Whether a window is waiting for its two seconds of play.
    bool waiting() const { return waiting_ != 0; }
    // The lesson is off for good ("DoneTutorial" is 1) or its root is hidden.
    bool closed() const;

private:
    void closeForGood();
    void unfreeze();
    bool matchOver() const;
    bool begun_ = false;
    bool startTextSeen_ = false;
    engine::RoutineId waiting_ = 0;
};
