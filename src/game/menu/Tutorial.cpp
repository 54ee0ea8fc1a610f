/*
 * Switches the tutorial's hint windows on and off and remembers that the tutorial was finished.
 * Window and HideWindow can be called directly or by their exposed names, and both find their
 * objects through windowOf. Opening the gunSelectionBack hint saves the key; start and onEnable
 * read it and switch the root object off.
 */
#include "game/menu/Tutorial.h"

#include "engine/store/Prefs.h"
#include "game/menu/MenuOperations.h"

using engine::Args;
using engine::GameObject;
using engine::Prefs;

namespace {
const std::string kDoneTutorial = "DoneTutorial";
}

Tutorial::Tutorial() {
    // The HUD and the menu's scene reach the tutorial by name; the HUD passes the type alone.
    expose(MenuOperations::Window, [this](const Args& a) {
        // The first argument is the window number, the second an optional clear flag taken as true
        // when absent. The number is cast unchecked because Window tests its range.
        if (a.empty()) return;
        Window(static_cast<WindowType>(a[0].asInt()), a.size() > 1 ? a[1].asBool() : true);
    });
    expose(MenuOperations::HideWindow, [this](const Args&) { HideWindow(); });
}

void Tutorial::start() { closeForGood(); }

void Tutorial::onEnable() { closeForGood(); }

void Tutorial::closeForGood() {
    if (Prefs::getInt(kDoneTutorial) == 1)
        if (GameObject* root = mainObject.get()) root->setActive(false);
}

GameObject* Tutorial::windowOf(WindowType windowType) const {
    switch (windowType) {
    case WindowType::mainScreenPlay: return mainScreenPlayWindow.get();
    case WindowType::mode1Selection: return mode1SelectionWindow.get();
    case WindowType::carSelectionNext: return carSelectionNextWindow.get();
    case WindowType::level1Durby: return levelSelectio1DurbyWindow.get();
    case WindowType::levelSelection1Next: return levelSelectio1NextWindow.get();
    case WindowType::homePress: return homeButtonPressWindow.get();
    case WindowType::mode2Selection: return mode2SelectionWindow.get();
    case WindowType::gunSelection: return gunSelectionWindow.get();
    case WindowType::selectGun1: return selectGun1Window.get();
    case WindowType::purcheseGun1: return purcheseGun1Window.get();
    case WindowType::gunSelectionBack: return gunSelectionBackWindow.get();
    case WindowType::NoScreen: return nullptr;
    }
    return nullptr;
}

void Tutorial::Window(WindowType windowType, bool clearScreen) {
    // Clearing must come before showing, since HideWindow would also switch off the window about
    // to open.
    if (clearScreen) HideWindow();
    const int type = static_cast<int>(windowType);
    // This test relies on the order of the enum: a new hint belongs before gunSelectionBack, and
    // NoScreen must stay last because HideWindow counts up to it.
    if (type >= static_cast<int>(WindowType::mainScreenPlay) && type <= static_cast<int>(WindowType::gunSelectionBack)) {
        if (GameObject* w = windowOf(windowType)) w->setActive(true);
        // Saved when the last hint opens, not when it closes; the root stays active until the next
        // start or enable, so the hint can still be read.
        if (windowType == WindowType::gunSelectionBack) Prefs::setInt(kDoneTutorial, 1);
    } else if (windowType == WindowType::NoScreen) {
        HideWindow();
    }
}

void Tutorial::HideWindow() {
    // NoScreen is 11, so t runs from 0 to 10 and reaches each hint window once.
    for (int t = 0; t < static_cast<int>(WindowType::NoScreen); ++t)
        if (GameObject* w = windowOf(static_cast<WindowType>(t))) w->setActive(false);
}
