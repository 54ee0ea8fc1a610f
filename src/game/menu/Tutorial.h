#pragma once
#include "engine/core/Engine.h"

// The menu tutorial's hint windows: one shown at a time when the game's own operations ask
// for it. Closed for good once "DoneTutorial" is 1.
class Tutorial : public engine::Component {
    DERBY_COMPONENT(Tutorial)
public:
    enum class WindowType {
        mainScreenPlay = 0,
        mode1Selection,
        carSelectionNext,
        level1Durby,
        levelSelection1Next,
        homePress,
        mode2Selection,
        gunSelection,
        selectGun1,
        purcheseGun1,
        gunSelectionBack,
        NoScreen,
    };
    using ObjRef = engine::Ref<engine::GameObject>;

    ObjRef mainScreenPlayWindow, mode1SelectionWindow, carSelectionNextWindow, levelSelectio1DurbyWindow,
        levelSelectio1NextWindow, homeButtonPressWindow, mode2SelectionWindow, gunSelectionWindow, selectGun1Window,
        purcheseGun1Window, gunSelectionBackWindow;
    ObjRef mainObject;

    Tutorial();
    void start() override;
    void onEnable() override;

    void Window(WindowType windowType, bool clearScreen);
    void HideWindow();
    // The window object a type shows; null for NoScreen and values outside the list.
    engine::GameObject* windowOf(WindowType windowType) const;

private:
    void closeForGood();
};
