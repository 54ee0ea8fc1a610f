// Canvas layout: rectangles from anchors, pivots and stretch, scaling to the window,
// topmost hit-testing, click routing and rotation about a pivot.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "content/HudBuilder.h"
#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "engine/store/Prefs.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasLayout.h"
#include "engine/ui/CanvasRenderer.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "game/state/Constant.h"
#include "support/GameSceneTest.h"

using namespace engine;

namespace {

// Checks how interface rectangles become window pixels and how the pointer finds and presses what
// is drawn there. The helpers build small canvases inside the fixture's runtime; a CanvasLayout of
// a chosen window size then places them, lists them or hit-tests a point, and a CanvasRenderer
// turns frames of mouse input into presses. The reference canvas is 1280 x 720. Positions count +y
// as up while pixels count y down from the top, so expected values flip the vertical axis. Input
// is reached through static calls, so the fixture resets it around each test.
void expectRect(const ScreenRect& got, const ScreenRect& want, const std::string& label) {
    EXPECT_NEAR(got.x, want.x, 1e-3f) << label;
    EXPECT_NEAR(got.y, want.y, 1e-3f) << label;
    EXPECT_NEAR(got.w, want.w, 1e-3f) << label;
    EXPECT_NEAR(got.h, want.h, 1e-3f) << label;
}

// Holds plain values, so that a table row can describe a rectangle without owning a component;
// applyTo copies them onto a real one.
struct RectValues {
    Vector2 anchorMin, anchorMax, pivot, position, size;
    void applyTo(RectTransform& rt) const {
        rt.anchorMin = anchorMin;
        rt.anchorMax = anchorMax;
        rt.pivot = pivot;
        rt.anchoredPosition = position;
        rt.sizeDelta = size;
    }
};
RectValues makeRect(Vector2 aMin, Vector2 aMax, Vector2 pivot, Vector2 pos, Vector2 size) {
    return {aMin, aMax, pivot, pos, size};
}

// Anchors and pivot keep their defaults, which the expected pixels show to be the centre: position
// {0, 0} puts the middle of the element on the middle of its parent.
GameObject& element(const std::string& name, Transform* parent, Vector2 pos, Vector2 size) {
    GameObject& obj = GameObject::create(name, parent);
    auto& rt = obj.addComponent<RectTransform>();
    rt.anchoredPosition = pos;
    rt.sizeDelta = size;
    return obj;
}

// The listener keeps the raw counter pointer, so the counter has to outlive every click routed to
// this button.
Button& button(const std::string& name, Transform* parent, Vector2 pos, Vector2 size, int* presses) {
    GameObject& obj = element(name, parent, pos, size);
    obj.addComponent<Image>();
    auto& b = obj.addComponent<Button>();
    b.addListener([presses] { ++*presses; });
    return b;
}

class CanvasLayoutTest : public support::GameSceneTest {
protected:
    // The base fixture is set up first and torn down last, with the input cleared inside that
    // span, so a button held at the end of one test is not still down in the next.
    void SetUp() override {
        GameSceneTest::SetUp();
        Input::reset();
    }
    void TearDown() override {
        Input::reset();
        GameSceneTest::TearDown();
    }
    // GoogleTest constructs a new fixture for each test, so each one starts with its own runtime.
    std::unique_ptr<Runtime> rt = std::make_unique<Runtime>();
};

} // namespace

// Each row isolates one rule. Offset up-left: the pivot lands at 640 - 440 = 200 and 360 - 320 =
// 40, and half of 360 x 24 taken off gives 20, 28. With stretched anchors the size is added to the
// anchored span, so -20 makes 1280 into 1260.
TEST_F(CanvasLayoutTest, AnchorsPivotsAndStretchOnTheReferenceWindow) {
    const CanvasLayout layout(1280, 720);
    const ScreenRect screen{0, 0, 1280, 720};
    struct Case {
        const char* label;
        RectValues values;
        ScreenRect want;
    } cases[] = {
        {"centred", makeRect({.5f, .5f}, {.5f, .5f}, {.5f, .5f}, {0, 0}, {100, 100}), {590, 310, 100, 100}},
        {"offset up-left (+y is up)", makeRect({.5f, .5f}, {.5f, .5f}, {.5f, .5f}, {-440, 320}, {360, 24}), {20, 28, 360, 24}},
        {"bottom-left corner", makeRect({0, 0}, {0, 0}, {0, 0}, {10, 20}, {50, 30}), {10, 670, 50, 30}},
        {"top-right corner", makeRect({1, 1}, {1, 1}, {1, 1}, {-10, -10}, {100, 50}), {1170, 10, 100, 50}},
        {"stretch with margins", makeRect({0, 0}, {1, 1}, {.5f, .5f}, {0, 0}, {-20, -20}), {10, 10, 1260, 700}},
        {"top bar stretched across", makeRect({0, 1}, {1, 1}, {.5f, 1}, {0, -5}, {0, 40}), {0, 5, 1280, 40}},
        {"pivot at the right edge", makeRect({.5f, .5f}, {.5f, .5f}, {1, .5f}, {0, 0}, {100, 100}), {540, 310, 100, 100}},
    };
    for (const Case& c : cases) {
        // This local hides the fixture's runtime of the same name. It belongs to no object; place
        // works from its values and the parent rectangle passed in.
        RectTransform rt;
        c.values.applyTo(rt);
        expectRect(layout.place(rt, screen), c.want, c.label);
    }
}

// Scale multiplies offsets and sizes, while the anchor follows the real window. Wide window by
// width: 1920 / 1280 = 1.5, so x is 960 + 150 - 75 = 1035 and y is 360 - 75 - 75 = 210. Fit takes
// the smaller of the two ratios, as in the narrow window, where 640 / 1280 = 0.5 wins over 720 /
// 720.
TEST_F(CanvasLayoutTest, ScalesTheReferenceToTheWindowKeepingProportions) {
    using Mode = CanvasLayout::ScaleMode;
    RectTransform rt;
    makeRect({.5f, .5f}, {.5f, .5f}, {.5f, .5f}, {100, 50}, {100, 100}).applyTo(rt);
    struct Case {
        const char* label;
        float w, h;
        Mode mode;
        float scale;
        ScreenRect want;
    } cases[] = {
        {"double size by height", 2560, 1440, Mode::MatchHeight, 2, {1380, 520, 200, 200}},
        {"wide window by height", 1920, 720, Mode::MatchHeight, 1, {1010, 260, 100, 100}},
        {"wide window by width", 1920, 720, Mode::MatchWidth, 1.5f, {1035, 210, 150, 150}},
        {"wide window fits by height", 1920, 720, Mode::Fit, 1, {1010, 260, 100, 100}},
        {"narrow window fits by width", 640, 720, Mode::Fit, 0.5f, {345, 310, 50, 50}},
    };
    for (const Case& c : cases) {
        const CanvasLayout layout(c.w, c.h, c.mode);
        EXPECT_FLOAT_EQ(layout.scale(), c.scale) << c.label;
        // The parent is the whole window, not the scaled reference, so a centred anchor stays in
        // the middle of a window of other proportions.
        expectRect(layout.place(rt, {0, 0, c.w, c.h}), c.want, c.label);
    }
}

TEST_F(CanvasLayoutTest, NestedElementsFollowTheirNearestRectAncestor) {
    GameObject* leaf = nullptr;
    rt->build([&] {
        GameObject& canvas = element("Canvas", nullptr, {0, 0}, {1280, 720});
        GameObject& group = GameObject::create("Group", &canvas.transform()); // no rect of its own
        leaf = &element("Leaf", &group.transform(), {10, 10}, {100, 40});
        auto& r = *leaf->getComponent<RectTransform>();
        // Anchoring and pivoting on the bottom-left corner makes the result depend on the edges of
        // the ancestor's rectangle, not just on its centre.
        r.anchorMin = r.anchorMax = r.pivot = {0, 0};
    });
    // 2:1 window by height: scale 1.5, the 1280 x 720 root is centred with 120 px each side.
    const CanvasLayout layout(2160, 1080);
    // From the root's left edge x is 120 + 10 * 1.5 = 135. The bottom lies 15 px above 1080, at
    // 1065, and the height of 60 puts the top at 1005.
    const ScreenRect want{135, 1005, 150, 60};
    expectRect(layout.rectOf(*leaf->getComponent<RectTransform>()), want, "rectOf");
    const auto drawn = layout.elements(rt->rootObjects());
    // Group has no rectangle and so adds no entry: only Canvas and Leaf are listed, parent first.
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[0].object->name(), "Canvas");
    expectRect(drawn[0].rect, {120, 0, 1920, 1080}, "root");
    expectRect(drawn[1].rect, want, "elements");
}

TEST_F(CanvasLayoutTest, ATransformScaleGrowsTheRectAboutItsPivotAndItsChildren) {
    GameObject *pop = nullptr, *badge = nullptr;
    rt->build([&] {
        GameObject& canvas = element("Canvas", nullptr, {0, 0}, {1280, 720});
        pop = &element("Pop", &canvas.transform(), {0, 0}, {100, 50});
        // The scale acts about the centred pivot: 100 x 50 becomes 200 x 100 around 640, 360,
        // which starts at 540, 310.
        pop->transform().setLocalScale({2, 2, 2});
        badge = &element("Badge", &pop->transform(), {20, 0}, {10, 10});
    });
    const CanvasLayout layout(1280, 720);
    expectRect(layout.rectOf(*pop->getComponent<RectTransform>()), {540, 310, 200, 100}, "scaled");
    // The parent's scale reaches the child's offset as well as its size: 20 becomes 40, so the
    // centre is at 680, and a 20 px box around it starts at 670.
    expectRect(layout.rectOf(*badge->getComponent<RectTransform>()), {670, 350, 20, 20}, "child of scaled");
    const auto drawn = layout.elements(rt->rootObjects());
    ASSERT_EQ(drawn.size(), 3u);
    expectRect(drawn[2].rect, {670, 350, 20, 20}, "elements");
    EXPECT_FLOAT_EQ(drawn[0].unit, 1);
    EXPECT_FLOAT_EQ(drawn[2].unit, 2); // text here is drawn twice as large
}

TEST_F(CanvasLayoutTest, HitTestTakesTheTopmostTarget) {
    int a = 0, b = 0, inner = 0;
    GameObject *panel = nullptr, *icon = nullptr, *ghost = nullptr;
    rt->build([&] {
        GameObject& canvas = element("Canvas", nullptr, {0, 0}, {1280, 720});
        Transform* c = &canvas.transform();
        button("A", c, {0, 0}, {200, 100}, &a);                // pixels 540..740 x 310..410
        Button& bb = button("B", c, {150, 0}, {200, 100}, &b); // 690..890: overlaps A on 690..740
        icon = &element("Icon", &bb.transform(), {50, 0}, {40, 40});
        icon->addComponent<Image>();
        ghost = &element("Ghost", c, {-300, 0}, {100, 100}); // invisible image over nothing drawn later
        ghost->addComponent<Image>().color = Color::clear();
        button("Dead", c, {-300, 0}, {100, 100}, &a).gameObject().setActive(false);
        panel = &element("Panel", c, {0, 0}, {1280, 720});
        panel->addComponent<Image>().color = Color(0, 0, 0, 0.6f);
        // Lies 200 below the centre, so it covers 540..740 x 510..610, clear of the buttons
        // outside the panel.
        button("Inner", &panel->transform(), {0, -200}, {200, 100}, &inner);
        // Inactive for the first table, so that the same points can be asked again once the panel
        // is up.
        panel->setActive(false);
    });
    const CanvasLayout layout(1280, 720);
    // Joins the name of the object hit and the name of the button that would take the press, with
    // \"-\" for a null pointer, so one string checks both.
    auto hitName = [&](float x, float y) {
        const auto hit = layout.hitTest(rt->rootObjects(), x, y);
        std::string t = hit.target ? hit.target->name() : "-";
        std::string btn = hit.button ? hit.button->gameObject().name() : "-";
        return t + "/" + btn;
    };
    struct Case {
        float x, y;
        const char* want;
    } open[] = {
        {600, 360, "A/A"},
        {720, 360, "B/B"},          // the later sibling is on top
        {840, 360, "Icon/B"},       // a child image belongs to its button
        {1000, 360, "-/-"},
        {340, 360, "-/-"},          // a clear image and an inactive button take nothing
    };
    for (const Case& c : open) EXPECT_EQ(hitName(c.x, c.y), c.want) << c.x << "," << c.y;

    // The panel is a later sibling than A and B and its image is not fully clear, so it stops the
    // pointer even though it has no button to press.
    panel->setActive(true);
    Case blocked[] = {
        {600, 360, "Panel/-"},      // the panel covers the buttons under it
        {640, 560, "Inner/Inner"},
    };
    for (const Case& c : blocked) EXPECT_EQ(hitName(c.x, c.y), c.want) << c.x << "," << c.y;
}

// Runs the same hit test on the canvas that HudBuilder makes, so a button moved there without its
// expected pixels fails here.
TEST_F(CanvasLayoutTest, TheMatchCanvasAnswersWhereItsButtonsAre) {
    GameObject* canvas = nullptr;
    rt->build([&] { canvas = &HudBuilder::build(); });
    const CanvasLayout layout(1920, 1080); // scale 1.5
    auto hit = [&](float x, float y) {
        Button* b = layout.hitTest(rt->rootObjects(), x, y).button;
        return b ? b->gameObject().name() : std::string("-");
    };
    // PauseButton at (580, 320), 160 x 60: centre in pixels (960 + 870, 540 - 480).
    EXPECT_EQ(hit(1830, 60), "PauseButton");
    // In reference units this point is 520 right of the centre and 240 below it, after division by
    // the scale of 1.5.
    EXPECT_EQ(hit(960 + 780, 540 + 360), "FireButton");
    rt->find("Canvas/PausePanel", true)->setActive(true);
    // The same point as before the pause: the open panel has to keep the fire button from being
    // pressed through it.
    EXPECT_EQ(hit(960 + 780, 540 + 360), "-");
    EXPECT_EQ(hit(960, 540), "ResumeButton");
}

TEST_F(CanvasLayoutTest, AClickPressesTheButtonItWentDownAndCameUpOn) {
    int a = 0, b = 0;
    Button* buttonA = nullptr;
    rt->build([&] {
        GameObject& canvas = element("Canvas", nullptr, {0, 0}, {1280, 720});
        buttonA = &button("A", &canvas.transform(), {0, 0}, {200, 100}, &a);
        button("B", &canvas.transform(), {300, 0}, {200, 100}, &b);
    });
    // Only layout and pointer routing are used, so both constructor arguments can be null; the
    // window size comes from setHeadlessSize.
    CanvasRenderer renderer(nullptr, nullptr);
    renderer.setHeadlessSize(1280, 720);
    // Plays one frame. The pointer is moved before the button changes, because a press or release
    // counts at the position held at that moment.
    auto frame = [&](float x, float y, bool down) {
        Input::beginFrame();
        Input::setMouseForTests(x, y);
        Input::setMouseButtonForTests(1, down);
        renderer.routePointer(renderer.layout());
    };
    frame(640, 360, true);
    EXPECT_EQ(renderer.pressing(), buttonA);
    // Going down only marks the button as pressed; the listener runs on release.
    EXPECT_EQ(a, 0);
    frame(640, 360, false);
    EXPECT_EQ(a, 1);
    frame(640, 360, true); // dragged off to B before letting go: nothing
    frame(940, 360, false);
    // The sum is still 1 from the first click, so neither the button left nor the one released
    // over was pressed.
    EXPECT_EQ(a + b, 1);
    frame(940, 360, false);
    EXPECT_EQ(renderer.hovered()->gameObject().name(), "B");
    // A tap whose pointer moved on within the same frame is judged where it happened.
    Input::beginFrame();
    Input::setMouseForTests(640, 360);
    Input::setMouseButtonForTests(1, true);
    Input::setMouseButtonForTests(1, false);
    Input::setMouseForTests(10, 10);
    renderer.routePointer(renderer.layout());
    EXPECT_EQ(a, 2);
    // Hover follows the final position, 10, 10, which lies on no button, although the tap itself
    // counted at 640, 360.
    EXPECT_EQ(renderer.hovered(), nullptr);
    buttonA->interactable = false; // greyed: still hit, never pressed
    frame(640, 360, true);
    frame(640, 360, false);
    EXPECT_EQ(a, 2);
}

// Angles turn clockwise on screen, where y points down. For 90 degrees about the centre 5, 10, the
// top-left offset -5, -10 becomes 10, -5, which lands on 15, 5.
TEST_F(CanvasLayoutTest, RotatesCornersClockwiseAboutThePivot) {
    const ScreenRect r{0, 0, 10, 20};
    struct Case {
        // The pivot fractions run from the top-left here, unlike a RectTransform pivot: py = 1 is
        // the bottom edge, y = 20.
        float px, py, angle;
        Vector2 topLeft, bottomRight;
    } cases[] = {
        {.5f, .5f, 0, {0, 0}, {10, 20}},
        {.5f, .5f, 90, {15, 5}, {-5, 15}},
        {0, 0, 180, {0, 0}, {-10, -20}},
        {0, 1, -90, {-20, 20}, {0, 10}},
    };
    for (const Case& c : cases) {
        // Corner 0 is the top-left and corner 2 the bottom-right of the unrotated rectangle; they
        // keep those indices after turning.
        const auto p = CanvasLayout::rotatedCorners(r, c.px, c.py, c.angle);
        EXPECT_NEAR(p[0].x, c.topLeft.x, 1e-4f) << c.angle;
        EXPECT_NEAR(p[0].y, c.topLeft.y, 1e-4f) << c.angle;
        EXPECT_NEAR(p[2].x, c.bottomRight.x, 1e-4f) << c.angle;
        EXPECT_NEAR(p[2].y, c.bottomRight.y, 1e-4f) << c.angle;
    }
}
