// Keyboard and gamepad focus on a canvas: moves by direction on screen, edges, what counts as
// a button to focus, Enter and Esc, the pad, a screen that replaces the focused one, and
// panels that take the keys only while they are up.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "engine/ui/Button.h"
#include "engine/ui/FocusNavigator.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "support/GameSceneTest.h"

using namespace engine;
using Dir = FocusNavigator::Direction;

namespace {

// Drives a FocusNavigator on a canvas with simulated keys, pad buttons and stick values, then
// checks which button holds the focus and how often each one was pressed. SetUp builds the canvas
// and its navigator. A test adds buttons through button(), whose listener counts presses by name,
// runs a frame, sends input through key() or pad(), and compares focused() and presses. Input is
// shared static state, so it is reset before and after each test.
class FocusNavigatorTest : public support::GameSceneTest {
public:
    void SetUp() override {
        GameSceneTest::SetUp();
        Input::reset();
        canvas = &GameObject::create("Canvas");
        auto& r = canvas->addComponent<RectTransform>();
        r.anchorMin = {0, 0};
        r.anchorMax = {1, 1};
        r.sizeDelta = {0, 0};
        nav = &canvas->addComponent<FocusNavigator>();
    }
    void TearDown() override {
        Input::reset();
        GameSceneTest::TearDown();
    }

    // Panels share one size and position, so of two active ones the later created lies over the
    // earlier. Create them from back to front.
    GameObject& panel(const std::string& name, bool active = true) {
        GameObject& p = GameObject::create(name, &canvas->transform());
        auto& r = p.addComponent<RectTransform>();
        r.sizeDelta = {1280, 720};
        p.addComponent<Image>().color = Color(0, 0, 0, 0.8f); // blocks clicks to what is under it
        // Buttons can still be added to a panel made inactive here; they stay out of play until
        // the panel is activated.
        p.setActive(active);
        return p;
    }
    // x and y are the offset within the parent, y up. The name does double duty: focused() returns
    // it and presses is keyed by it, so two live buttons of one name cannot be told apart.
    Button& button(const std::string& name, GameObject& parent, float x, float y, float w = 120, float h = 50) {
        GameObject& obj = GameObject::create(name, &parent.transform());
        auto& r = obj.addComponent<RectTransform>();
        r.anchoredPosition = {x, y};
        r.sizeDelta = {w, h};
        obj.addComponent<Image>();
        auto& b = obj.addComponent<Button>();
        // The name is captured by value because the listener outlives this call and the string it
        // was passed.
        b.addListener([this, name] { ++presses[name]; });
        return b;
    }
    // One frame sees the key go down and a second sees it released. The release makes the next
    // call a new press, so key("right") twice gives two moves rather than one long hold.
    void key(const char* name) {
        Input::setKeyForTests(name, true);
        rt->runFrames(1);
        Input::setKeyForTests(name, false);
        rt->runFrames(1);
    }
    void pad(GamepadButton b) {
        Input::setGamepadButtonForTests(b, true);
        rt->runFrames(1);
        Input::setGamepadButtonForTests(b, false);
        rt->runFrames(1);
    }
    // "none" stands for no focus, so no button in a test may carry that name.
    std::string focused() const { return nav->focused() ? nav->focused()->gameObject().name() : "none"; }

    // Held by pointer so that a test can swap in a fresh world halfway. canvas and nav point into
    // the old one and must be set again after a swap.
    std::unique_ptr<Runtime> rt = std::make_unique<Runtime>();
    GameObject* canvas = nullptr;
    FocusNavigator* nav = nullptr;
    std::map<std::string, int> presses;
};

} // namespace

TEST_F(FocusNavigatorTest, EachDirectionMovesToTheNearestButtonThatWayAndStopsAtTheEdges) {
    // A 3 x 3 grid named by row (T, M, B) and column (L, C, R); y is up on the canvas.
    std::map<std::string, Button*> b;
    const char* rows[] = {"T", "M", "B"};
    const char* cols[] = {"L", "C", "R"};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            const std::string name = std::string(rows[r]) + cols[c];
            // Column 0 to 2 gives x of -300, 0, 300 and row 0 to 2 gives y of 200, 0, -200, so TL
            // is at (-300, 200), MC at (0, 0) and BR at (300, -200).
            b[name] = &button(name, *canvas, -300.0f + 300 * c, 200.0f - 200 * r);
        }
    struct Case {
        const char* from;
        const char* key;
        const char* want;
    } cases[] = {
        {"MC", "up", "TC"},    {"MC", "down", "BC"},  {"MC", "left", "ML"}, {"MC", "right", "MR"},
        {"TL", "up", "TL"},    {"TL", "left", "TL"},  {"BR", "down", "BR"}, {"BR", "right", "BR"}, // edges
        {"TR", "down", "MR"},  {"BL", "right", "BC"},
    };
    rt->runFrames(1);
    for (const Case& c : cases) {
        // Focus is placed anew for each case, so no case depends on where the one before it ended.
        // An edge case wants the button it started from.
        nav->focus(b[c.from]);
        key(c.key);
        EXPECT_EQ(focused(), c.want) << c.from << " + " << c.key;
    }
}

TEST_F(FocusNavigatorTest, StraightAheadWinsOverANearerButtonOffToTheSide) {
    // A wide button below and a small one just below-right: Down from the top goes to the
    // wide one it overlaps, as a player reading the rows expects.
    button("Top", *canvas, -200, 200, 60, 40);
    button("Wide", *canvas, -100, 140, 260, 40);
    // Measured from centre to centre, Aside is nearer to Top (100 across, 20 down) than Wide is
    // (100 across, 60 down). But Top spans x -230 to -170 and Aside only -120 to -80, while Wide
    // spans -230 to 30 and so lies straight below.
    button("Aside", *canvas, -100, 180, 40, 30);
    // Top is child 0 because it was created first; a button added ahead of it would change what
    // this picks.
    Button& top = *canvas->transform().children()[0]->gameObject().getComponent<Button>();
    rt->runFrames(1);
    nav->focus(&top);
    key("down");
    EXPECT_EQ(focused(), "Wide");
}

TEST_F(FocusNavigatorTest, FocusStartsOnNothingAndTheFirstDirectionPicksTheFirstButton) {
    button("First", *canvas, -200, 0);
    button("Second", *canvas, 200, 0);
    rt->runFrames(2);
    EXPECT_EQ(focused(), "none") << "mouse players see no ring";
    key("return");
    EXPECT_EQ(presses["First"], 0) << "Enter without a focus presses nothing";
    // With nothing focused the direction itself does not matter: right lands on First, not on the
    // button further right. Only the second push moves.
    key("right");
    EXPECT_EQ(focused(), "First");
    key("right");
    EXPECT_EQ(focused(), "Second");
}

TEST_F(FocusNavigatorTest, InactiveNotInteractableAndCoveredButtonsAreSkipped) {
    struct Case {
        const char* label;
        // A plain function pointer, so the lambdas cannot capture anything; whatever they need
        // comes in as arguments.
        void (*spoil)(GameObject& middle, FocusNavigatorTest& t);
        const char* want;
    } cases[] = {
        {"all there", [](GameObject&, FocusNavigatorTest&) {}, "Middle"},
        {"middle inactive", [](GameObject& m, FocusNavigatorTest&) { m.setActive(false); }, "Right"},
        {"middle not interactable", [](GameObject& m, FocusNavigatorTest&) { m.getComponent<Button>()->interactable = false; }, "Right"},
        {"middle's button disabled", [](GameObject& m, FocusNavigatorTest&) { m.getComponent<Button>()->setEnabled(false); }, "Right"},
        {"middle under a picture", [](GameObject& m, FocusNavigatorTest&) {
             // Created after Middle under the same parent, so it lies on top. Its 200 x 200 spans
             // x -100 to 100, which hides all of Middle (-60 to 60) and stays clear of Left and
             // Right, whose inner edges are at -240 and 240.
             GameObject& cover = GameObject::create("Cover", m.transform().parent());
             auto& r = cover.addComponent<RectTransform>();
             r.anchoredPosition = {0, 0};
             r.sizeDelta = {200, 200};
             cover.addComponent<Image>();
         }, "Right"},
    };
    for (const Case& c : cases) {
        GameObject& row = GameObject::create("Row", &canvas->transform());
        row.addComponent<RectTransform>().sizeDelta = {1280, 720};
        Button& left = button("Left", row, -300, 0);
        GameObject& middle = button("Middle", row, 0, 0).gameObject();
        button("Right", row, 300, 0);
        c.spoil(middle, *this);
        rt->runFrames(1);
        nav->focus(&left);
        key("right");
        EXPECT_EQ(focused(), c.want) << c.label;
        // The navigator sits on the canvas and lives through all the cases, so the old row has to
        // be gone before the next is built; otherwise its buttons would still be there to focus.
        rt->destroy(row);
        rt->runFrames(1);
    }
}

TEST_F(FocusNavigatorTest, EnterAndPadAPressTheFocusedButtonOnce) {
    Button& ok = button("Ok", *canvas, 0, 0);
    rt->runFrames(1);
    nav->focus(&ok);
    // The count runs on through the test. Each input covers a press and a release frame, so a
    // navigator that acted on both would show 2 here instead of 1.
    key("return");
    EXPECT_EQ(presses["Ok"], 1);
    key("keypad enter");
    EXPECT_EQ(presses["Ok"], 2);
    pad(GamepadButton::A);
    EXPECT_EQ(presses["Ok"], 3);
    key("space");
    EXPECT_EQ(presses["Ok"], 3) << "space is the handbrake, not a press";
}

TEST_F(FocusNavigatorTest, EscPressesTheFrontmostActiveCancelAndNothingWithoutOne) {
    GameObject& back = panel("BackScreen");
    Button& backCancel = button("BackScreenBack", back, -500, -300);
    backCancel.cancel = true;
    GameObject& front = panel("FrontScreen");
    Button& frontCancel = button("FrontScreenBack", front, -500, -300);
    frontCancel.cancel = true;
    Button& frontOther = button("FrontScreenOk", front, 0, 0);
    rt->runFrames(1);
    key("escape");
    EXPECT_EQ(presses["FrontScreenBack"], 1);
    EXPECT_EQ(presses["BackScreenBack"], 0) << "only the front screen's way back";
    EXPECT_EQ(presses["FrontScreenOk"], 0);
    // With the front screen off, its cancel no longer counts and the one behind it becomes the
    // frontmost.
    front.setActive(false);
    pad(GamepadButton::B);
    EXPECT_EQ(presses["BackScreenBack"], 1) << "the pad's B, with the back screen now in front";
    backCancel.interactable = false;
    key("escape");
    EXPECT_EQ(presses["BackScreenBack"], 1) << "no usable cancel: nothing";
    (void)frontOther;
}

TEST_F(FocusNavigatorTest, FocusMovesToTheNewScreenWhenTheFocusedOneIsLeft) {
    GameObject& title = panel("Title");
    GameObject& modes = panel("Modes", false);
    Button& play = button("Play", title, 0, 0);
    button("Derby", modes, -200, 100);
    button("Shooting", modes, 200, 100);
    // Runs after the counting listener that button() added, and hides the screen holding the
    // focused button from within that button's own press. The navigator must cope with losing its
    // focus at that moment.
    play.addListener([&] {
        title.setActive(false);
        modes.setActive(true);
    });
    rt->runFrames(1);
    key("down");
    ASSERT_EQ(focused(), "Play");
    key("return");
    EXPECT_EQ(presses["Play"], 1);
    EXPECT_EQ(focused(), "Derby") << "the first button of what is shown now";
    // A screen shown over the focused one (it stays active, but is covered) moves it too.
    GameObject& over = panel("Over");
    button("OverOk", over, 0, -200);
    // No key is sent here: a frame alone has to move the focus off the covered button.
    rt->runFrames(1);
    EXPECT_EQ(focused(), "OverOk");
}

TEST_F(FocusNavigatorTest, TheLeftStickMovesOncePerPushAndTheDPadMoves) {
    button("A", *canvas, -300, 0);
    button("B", *canvas, 0, 0);
    button("C", *canvas, 300, 0);
    rt->runFrames(1);
    pad(GamepadButton::DPadRight);
    EXPECT_EQ(focused(), "A") << "the first push only shows the focus";
    Input::setGamepadAxisForTests(GamepadAxis::LeftX, 0.9f);
    rt->runFrames(5);
    EXPECT_EQ(focused(), "B") << "held: one move";
    // Easing off to 0.4 and pushing to 0.9 again is still the same push. Without a rest band lower
    // than the push level, a stick wavering around one threshold would move the focus again and
    // again.
    Input::setGamepadAxisForTests(GamepadAxis::LeftX, 0.4f);
    rt->runFrames(1);
    Input::setGamepadAxisForTests(GamepadAxis::LeftX, 0.9f);
    rt->runFrames(1);
    EXPECT_EQ(focused(), "B") << "not back inside the rest band yet";
    // Back at centre the stick is armed again, so the next 0.9 counts as a second push and goes
    // from B to C.
    Input::setGamepadAxisForTests(GamepadAxis::LeftX, 0);
    rt->runFrames(1);
    Input::setGamepadAxisForTests(GamepadAxis::LeftX, 0.9f);
    rt->runFrames(1);
    EXPECT_EQ(focused(), "C");
    // The stick is still at 0.9 here, and being held it adds no move to the right, so the pad's
    // left alone takes C to B.
    pad(GamepadButton::DPadLeft);
    EXPECT_EQ(focused(), "B");
}

TEST_F(FocusNavigatorTest, ScopedPanelsTakeKeysOnlyWhileUpAndNotOnTheFrameThatOpenedThem) {
    button("Fire", *canvas, 500, -200); // a driving control: never focused
    GameObject& pause = panel("Pause", false);
    Button& resume = button("Resume", pause, 0, 0);
    resume.cancel = true;
    // Once a scope is listed, only buttons under an active scope can take the focus or Esc. Fire
    // hangs directly on the canvas and stays out of reach.
    nav->scopes.push_back(&pause);
    rt->runFrames(1);
    key("down");
    key("escape");
    EXPECT_EQ(focused(), "none") << "no panel up: the arrows drive";
    EXPECT_EQ(presses["Resume"], 0);
    // Esc opens the panel in the same frame (the game's pause key): the panel does not
    // take that Esc too.
    Input::setKeyForTests("escape", true);
    // The key is already down when the panel goes up, so the frame that first sees the press is
    // also the panel's first frame. Only a fresh Esc, after a release, may press Resume.
    pause.setActive(true);
    rt->runFrames(1);
    Input::setKeyForTests("escape", false);
    rt->runFrames(1);
    EXPECT_EQ(presses["Resume"], 0);
    key("escape");
    EXPECT_EQ(presses["Resume"], 1);
}

TEST_F(FocusNavigatorTest, AHeldNavigatorIgnoresKeysUntilTheFrameAfterItIsLetGo) {
    Button& ok = button("Ok", *canvas, 0, 0);
    Button& back = button("Back", *canvas, -500, -300);
    back.cancel = true;
    rt->runFrames(1);
    nav->focus(&ok);
    nav->setHold(true);
    key("escape");
    key("return");
    // One sum covers both keys: Esc would have pressed Back and Enter would have pressed Ok.
    EXPECT_EQ(presses["Back"] + presses["Ok"], 0);
    EXPECT_FALSE(FocusNavigator::tookInputThisFrame());
    Input::setKeyForTests("escape", true);
    // The hold is already off when the frame runs, yet the navigator must still ignore the key
    // that went down in it.
    nav->setHold(false); // let go in the frame whose Esc a rebinding took
    rt->runFrames(1);
    Input::setKeyForTests("escape", false);
    EXPECT_EQ(presses["Back"], 0);
}

TEST_F(FocusNavigatorTest, TheFocusedFieldNamesTheButtonForScripts) {
    Button& ok = button("OkButton", *canvas, 0, 0);
    rt->runFrames(1);
    Value v;
    // The field reads "none" rather than failing when nothing is focused, so a script can compare
    // names without a special case.
    ASSERT_TRUE(nav->readField("focused", v));
    EXPECT_EQ(v.asString(), "none");
    nav->focus(&ok);
    ASSERT_TRUE(nav->readField("focused", v));
    EXPECT_EQ(v.asString(), "OkButton");
    EXPECT_TRUE(FocusNavigator::showsFocus(ok));
}

namespace {

// Reads the pause key as the match's driver does: toggles the panel unless a navigator took
// this frame's key.
class PauseKeyReader : public Component {
    DERBY_COMPONENT(PauseKeyReader)
public:
    GameObject* panel = nullptr;
    int toggles = 0;
    void update() override {
        // Both this and the navigator look at the same Esc, and this component may update before
        // the navigator does, so the answer must be right in either order.
        if (!Input::keyPressed("escape") || FocusNavigator::tookInputThisFrame()) return;
        panel->setActive(!panel->activeSelf());
        ++toggles;
    }
};

} // namespace

// First Esc: the panel is down, so the reader opens it and toggles is 1. Second Esc: the navigator
// presses Resume, which closes the panel; had the reader acted too, it would be open again with
// toggles at 2. Third Esc: the reader opens it once more.
TEST_F(FocusNavigatorTest, OneEscDoesOneThingWhicheverOfThePauseKeyAndThePanelRunsFirst) {
    for (bool readerFirst : {true, false}) {
        // The world from SetUp, or from the previous pass, is replaced, so the canvas, navigator
        // and press counts all start over.
        rt = std::make_unique<Runtime>();
        presses.clear();
        PauseKeyReader* reader = nullptr;
        if (readerFirst) reader = &GameObject::create("Driver").addComponent<PauseKeyReader>();
        canvas = &GameObject::create("Canvas");
        canvas->addComponent<RectTransform>().sizeDelta = {1280, 720};
        nav = &canvas->addComponent<FocusNavigator>();
        GameObject& pause = panel("Pause", false);
        Button& resume = button("Resume", pause, 0, 0);
        resume.cancel = true;
        resume.addListener([&pause] { pause.setActive(false); });
        nav->scopes.push_back(&pause);
        // The test relies on creation order to decide which of the two updates first, hence the
        // two places where the reader is made.
        if (!readerFirst) reader = &GameObject::create("Driver").addComponent<PauseKeyReader>();
        // Set only now because the reader may be older than the panel; it must be set before the
        // first Esc, as update() uses it unchecked.
        reader->panel = &pause;
        rt->runFrames(1);
        const char* order = readerFirst ? "driver first" : "panel first";
        key("escape");
        EXPECT_TRUE(pause.activeSelf()) << order;
        EXPECT_EQ(presses["Resume"], 0) << order;
        key("escape");
        EXPECT_FALSE(pause.activeSelf()) << order;
        EXPECT_EQ(presses["Resume"], 1) << order << ": the panel's way back";
        EXPECT_EQ(reader->toggles, 1) << order << ": and not the pause key as well";
        key("escape");
        EXPECT_TRUE(pause.activeSelf()) << order << ": open again";
    }
}
