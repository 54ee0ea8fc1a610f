// The menu tutorial: one hint window at a time, closed for good by "DoneTutorial", the
// blinking pointer, and the hint windows the menu and the match scenes carry.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "content/SceneCatalog.h"
#include "engine/core/Engine.h"
#include "engine/store/Prefs.h"
#include "engine/ui/Image.h"
#include "game/menu/ChangeSprite.h"
#include "game/menu/ClickPointer.h"
#include "game/menu/Tutorial.h"
#include "game/state/BackStack.h"
#include "support/GameSceneTest.h"

using namespace engine;
using W = Tutorial::WindowType;

namespace {

// NoScreen comes straight after the last window type, so its value serves as the window count:
// types 0 to 10 make eleven. The table of fields in make() needs one entry for each, or the loop
// there would read past its end.
constexpr int kWindows = static_cast<int>(W::NoScreen);

class TutorialTest : public support::GameSceneTest {
protected:
    void SetUp() override {
        GameSceneTest::SetUp();
        Prefs::setInt("DoneTutorial", 0); // a new player
    }
    // A tutorial with all eleven windows under a root, or with no root.
    Tutorial& make(bool withRoot = true) {
        GameObject& holder = GameObject::create("Tutorial");
        Tutorial& t = holder.addComponent<Tutorial>();
        // Without a root the windows hang straight from the tutorial's own object and mainObject
        // stays unset, so a finished tutorial has no root to hide.
        GameObject* parent = &holder;
        if (withRoot) {
            parent = &GameObject::create("Windows", &holder.transform());
            t.mainObject = parent;
        }
        // The order is that of WindowType: entry i becomes windows[i], and visible() and only()
        // read that index as the type. A type inserted in the enum has to be inserted here at the
        // same place.
        Ref<GameObject>* fields[] = {&t.mainScreenPlayWindow, &t.mode1SelectionWindow, &t.carSelectionNextWindow,
                                     &t.levelSelectio1DurbyWindow, &t.levelSelectio1NextWindow,
                                     &t.homeButtonPressWindow, &t.mode2SelectionWindow, &t.gunSelectionWindow,
                                     &t.selectGun1Window, &t.purcheseGun1Window, &t.gunSelectionBackWindow};
        for (int i = 0; i < kWindows; ++i) {
            GameObject& w = GameObject::create("W" + std::to_string(i), &parent->transform());
            w.setActive(false);
            *fields[i] = &w;
            windows.push_back(&w);
        }
        return t;
    }
    // Which windows are visible, as a string of 0/1 by type.
    std::string visible() const {
        std::string s;
        // Asks for activeInHierarchy, not activeSelf, so a window switched on beneath a hidden
        // root still counts as 0.
        for (GameObject* w : windows) s += w->activeInHierarchy() ? '1' : '0';
        return s;
    }
    std::string only(int type) const {
        // Starts from all zeros and sets one digit: only(2) is "00100000000". A type outside the
        // list, such as -1, leaves the zeros and so means that nothing is visible.
        std::string s(kWindows, '0');
        if (type >= 0 && type < kWindows) s[type] = '1';
        return s;
    }
    Runtime rt;
    std::vector<GameObject*> windows;
};

TEST_F(TutorialTest, EachTypeShowsItsWindowAlone) {
    Tutorial& t = make();
    rt.runFrames(1);
    for (int type = 0; type < kWindows; ++type) {
        t.Window(static_cast<W>(type), true);
        EXPECT_EQ(visible(), only(type)) << type;
    }
    // By now the loop has shown gunSelectionBack, type 10. Types 0, 1 and 7 leave the key at 0,
    // which the next test checks.
    EXPECT_EQ(Prefs::getInt("DoneTutorial"), 1) << "the gun-shop step ends the tutorial";
}

TEST_F(TutorialTest, ClearingAndTheValuesOutsideTheList) {
    Tutorial& t = make();
    rt.runFrames(1);
    t.Window(W::mainScreenPlay, true);
    t.Window(W::mode1Selection, false);
    EXPECT_EQ(visible(), "11000000000") << "without clearing the first stays";
    t.Window(W::NoScreen, false);
    EXPECT_EQ(visible(), only(-1)) << "NoScreen hides them all, clearing or not";
    t.Window(W::gunSelection, true);
    t.Window(static_cast<W>(12), true);
    EXPECT_EQ(visible(), only(-1)) << "above the list: cleared, nothing shown";
    t.Window(W::gunSelection, true);
    // A value below the list, sent without clearing, neither shows nor hides a window, so type 7
    // from the line before stays up.
    t.Window(static_cast<W>(-3), false);
    EXPECT_EQ(visible(), only(7));
    EXPECT_EQ(Prefs::getInt("DoneTutorial"), 0);
}

TEST_F(TutorialTest, TheHudReachesItByNameWithTheTypeAlone) {
    Tutorial& t = make();
    rt.runFrames(1);
    t.Window(W::mode1Selection, true);
    EXPECT_TRUE(t.callOperation("Window", {5}));
    EXPECT_EQ(visible(), only(5)) << "clears by default";
    // The second argument turns clearing off: window 5 from the call before stays and window 3
    // joins it, which gives digits 3 and 5 in the expected string.
    EXPECT_TRUE(t.callOperation("Window", {3, false}));
    EXPECT_EQ(visible(), "00010100000");
    EXPECT_TRUE(t.callOperation("HideWindow"));
    EXPECT_EQ(visible(), only(-1));
    EXPECT_TRUE(t.callOperation("Window")); // no type: nothing
}

TEST_F(TutorialTest, DoneTutorialHidesTheRootAtStartAndOnEveryActivation) {
    Prefs::setInt("DoneTutorial", 1);
    // The key is set before the tutorial is made, so the start in the first frame already finds
    // it.
    Tutorial& t = make();
    rt.runFrames(1);
    EXPECT_FALSE(t.mainObject->activeSelf());
    t.Window(W::mainScreenPlay, true);
    EXPECT_TRUE(windows[0]->activeSelf()) << "switched under the hidden root";
    EXPECT_EQ(visible(), only(-1)) << "but nothing shows";
    // The root is switched back on by hand first. Only a fresh reading of the key, when the
    // tutorial's object goes off and on, can then hide it again.
    t.mainObject->setActive(true);
    t.gameObject().setActive(false);
    t.gameObject().setActive(true);
    EXPECT_FALSE(t.mainObject->activeSelf());
}

TEST_F(TutorialTest, DoneTutorialWithoutARootStillShowsTheWindows) {
    Prefs::setInt("DoneTutorial", 1);
    Tutorial& t = make(false);
    rt.runFrames(1);
    t.Window(W::homePress, true);
    EXPECT_EQ(visible(), only(5));
}

TEST_F(TutorialTest, TheBuyStepClosesItForTheNextSceneOnly) {
    Tutorial& t = make();
    rt.runFrames(1);
    // Showing this window writes the key but leaves the root alone, so the next hint still
    // appears. The key takes effect at the next activation, which the off and on below brings
    // about.
    t.Window(W::gunSelectionBack, true);
    t.Window(W::carSelectionNext, true);
    EXPECT_EQ(visible(), only(2)) << "still shown until the tutorial starts again";
    t.gameObject().setActive(false);
    t.gameObject().setActive(true);
    EXPECT_EQ(visible(), only(-1));
}

TEST_F(TutorialTest, ThePointerBlinksBetweenItsTwoPictures) {
    GameObject& o = GameObject::create("Pointer");
    auto& image = o.addComponent<Image>();
    auto& blink = o.addComponent<ChangeSprite>();
    blink.Pic1 = {"hand", Color(1, 0, 0, 1)};
    blink.Pic2 = {"hand-pressed", Color(0, 1, 0, 1)};
    blink.Pic1WaitTime = 0.5f;
    blink.Pic2WaitTime = 0.5f;
    // With frames of 0.1 s a wait of 0.5 s lasts about 5 frames, so the 22 frames below hold four
    // full runs and the start of a fifth.
    rt.setFrameDelta(0.1f);
    // The picture at the end of each 0.1 s frame.
    std::string seen;
    for (int f = 0; f < 22; ++f) {
        rt.runFrames(1);
        seen += image.sprite == "hand" ? '1' : '2';
    }
    // Runs of each picture: about half a second (5 frames) each, alternating.
    std::vector<std::pair<char, int>> runs;
    // Folds the frames into runs: "1111122222" becomes {'1', 5} and {'2', 5}.
    for (char ch : seen) {
        if (runs.empty() || runs.back().first != ch) runs.push_back({ch, 0});
        ++runs.back().second;
    }
    ASSERT_GE(runs.size(), 4u) << seen;
    EXPECT_EQ(runs[0].first, '1') << seen;
    // One frame either way is allowed, because adding up 0.1 in floats may pass 0.5 a frame early
    // or late.
    for (size_t i = 0; i + 1 < runs.size(); ++i) // the last run may be cut short
        EXPECT_TRUE(runs[i].second >= 4 && runs[i].second <= 6) << seen;
    // The test never sets thisImage, so the component has to find the Image on its own object.
    EXPECT_EQ(blink.thisImage.get(), &image);
    // Green is 0 in the first picture's tint and 1 in the second's, so this one channel shows
    // whether sprite and tint changed together.
    EXPECT_EQ(image.color.g, image.sprite == "hand" ? 0.0f : 1.0f) << "the picture's tint goes with it";
}

TEST_F(TutorialTest, ClickPointerTakesClicksAndDoesNothing) {
    Tutorial& t = make();
    auto& c = windows[0]->addComponent<ClickPointer>();
    c.tutorial = &t;
    rt.runFrames(1);
    // True says that the operation was reached by name. The window under the pointer started
    // hidden and has to stay so.
    EXPECT_TRUE(c.callOperation("OnPointerClick"));
    EXPECT_EQ(visible(), only(-1));
}

TEST_F(TutorialTest, TheScenesCarryTheirHintWindows) {
    SceneCatalog::registerAll(rt);
    BackStack::Clear();
    rt.loadSceneNow("MainMenu");
    rt.runFrames(1);
    auto* menu = rt.findObjectOfType<Tutorial>();
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(menu->mainObject);
    for (int type = 0; type < kWindows; ++type) {
        GameObject* w = menu->windowOf(static_cast<W>(type));
        if (static_cast<W>(type) == W::homePress) {
            EXPECT_EQ(w, nullptr) << "the Home hint lives in the match";
            continue;
        }
        ASSERT_NE(w, nullptr) << type;
        // Each hint must be a direct child of the root, since hiding the root is what puts all of
        // them away at once.
        EXPECT_EQ(w->transform().parent(), &menu->mainObject->transform());
        EXPECT_NE(w->getComponent<ClickPointer>(), nullptr);
        EXPECT_NE(w->getComponentInChildren<ChangeSprite>(true), nullptr);
    }
    rt.loadSceneNow("GamePlayNew");
    rt.runFrames(1);
    auto* match = rt.findObjectOfType<Tutorial>();
    ASSERT_NE(match, nullptr);
    ASSERT_NE(match->windowOf(W::homePress), nullptr);
    EXPECT_FALSE(match->windowOf(W::homePress)->activeSelf());
    // Type 5 is homePress, asked for by name and number as in the HUD test above. The window is
    // checked as hidden first, so its showing can only come from this call.
    EXPECT_TRUE(match->callOperation("Window", {5}));
    EXPECT_TRUE(match->windowOf(W::homePress)->activeInHierarchy());
}

} // namespace
