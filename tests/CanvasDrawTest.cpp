// The canvas's immediate drawing list: kept for reading until the next drawing pass, and the
// outlines the renderer fills (an arrow turned by a heading, a sweep's slice).
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/ui/CanvasDraw.h"

using namespace engine;

namespace {

class Painter : public Component {
    DERBY_COMPONENT(Painter)
public:
    int frames = 0;
    void onGui() override {
        ++frames;
        CanvasDraw::Picture p;
        CanvasDraw::of(Runtime::get()).draw(CanvasDraw::Layer::OverCanvas, p, {0, 0, 10, 10});
        if (frames == 1) CanvasDraw::of(Runtime::get()).draw(CanvasDraw::Layer::OverCanvas, p, {0, 0, 0, 10}); // empty
    }
};

CanvasDraw::Item item(CanvasDraw::Shape shape, ScreenRect r, float angle, float span = 60) {
    CanvasDraw::Item it;
    it.picture.shape = shape;
    it.picture.span = span;
    it.rect = r;
    it.angle = angle;
    return it;
}

TEST(CanvasDrawTest, AFramesPicturesStayReadableUntilTheNextDrawingPass) {
    Runtime rt;
    rt.build([] { GameObject::create("P").addComponent<Painter>(); });
    rt.runFrames(1);
    ASSERT_EQ(CanvasDraw::of(rt).items().size(), 1u); // the empty rectangle is dropped
    rt.runFrames(3);
    EXPECT_EQ(CanvasDraw::of(rt).items().size(), 1u); // not piling up
    EXPECT_EQ(CanvasDraw::of(rt).layout().windowWidth(), CanvasLayout::kReferenceWidth);
}

TEST(CanvasDrawTest, AnArrowTurnedByNinetyDegreesPointsRight) {
    const auto up = CanvasDraw::outline(item(CanvasDraw::Shape::Triangle, {0, 0, 10, 20}, 0));
    ASSERT_EQ(up.size(), 3u);
    EXPECT_NEAR(up[0].x, 5, 1e-4f);
    EXPECT_NEAR(up[0].y, 0, 1e-4f);
    const auto right = CanvasDraw::outline(item(CanvasDraw::Shape::Triangle, {0, 0, 10, 20}, 90));
    EXPECT_NEAR(right[0].x, 15, 1e-4f); // centre (5, 10), apex 10 to the right
    EXPECT_NEAR(right[0].y, 10, 1e-4f);
}

TEST(CanvasDrawTest, AWedgeLeadsWithItsEdgeUpAndTrailsBehindIt) {
    // A 90-degree slice of the circle in a 100-pixel square at the origin.
    const auto w = CanvasDraw::outline(item(CanvasDraw::Shape::Wedge, {0, 0, 100, 100}, 0, 90), 8);
    ASSERT_GE(w.size(), 3u);
    EXPECT_NEAR(w.front().x, 50, 1e-4f); // the centre first
    EXPECT_NEAR(w.back().x, 50, 1e-3f);  // the leading edge straight up
    EXPECT_NEAR(w.back().y, 0, 1e-3f);
    EXPECT_NEAR(w[1].x, 0, 1e-3f); // the trailing edge a quarter turn back: left
    EXPECT_NEAR(w[1].y, 50, 1e-3f);
    // Turned a quarter turn: leading to the right.
    const auto t = CanvasDraw::outline(item(CanvasDraw::Shape::Wedge, {0, 0, 100, 100}, 90, 90), 8);
    EXPECT_NEAR(t.back().x, 100, 1e-3f);
    EXPECT_NEAR(t.back().y, 50, 1e-3f);
    // Wider than half a turn stays convex: half a turn.
    const auto wide = CanvasDraw::outline(item(CanvasDraw::Shape::Wedge, {0, 0, 100, 100}, 0, 300), 8);
    EXPECT_NEAR(wide[1].x, 50, 1e-3f);
    EXPECT_NEAR(wide[1].y, 100, 1e-3f);
}

} // namespace
