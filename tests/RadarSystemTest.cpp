// The radar: where a world position lands on it, which objects it shows at the edges of its
// range and of its circle, its corners, the rescue characters and the sweep's speed.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/Engine.h"
#include "engine/store/Prefs.h"
#include "engine/ui/CanvasDraw.h"
#include "game/radar/RadarSystem.h"
#include "game/state/Constant.h"
#include "support/GameSceneTest.h"

using namespace engine;

namespace {

using Shape = CanvasDraw::Shape;

// Runs a radar inside a small runtime and reads back two results: the blips it lists and the
// pictures it puts on the canvas. The fixture sets up the player with the radar on it; tests add
// tagged objects at offsets from the player, change the radar's fields and run a frame, after
// which the results follow. The sweep's angle is static, so it outlives a test and is reset where
// it matters. Pictures here are plain shapes with a size, which lets the drawing tests tell the
// layers apart. The corner table calls a static function and needs no scene.
CanvasDraw::Picture pic(Shape shape, float w, float h) {
    CanvasDraw::Picture p;
    p.shape = shape;
    p.width = w;
    p.height = h;
    return p;
}

// A 200-unit radar at (16, 64) on the 1280 x 720 canvas (centre (116, 164)), carried by the
// player at (10, 0, -5); Scale 0.5 makes two canvas pixels a metre and Distance 80 a 40 m range.
class RadarSystemTest : public support::GameSceneTest {
protected:
    // Follows from SetUp: the offset (16, 64) plus half of the 200-unit Size. Change either there
    // and these must change too.
    static constexpr float kCx = 116, kCy = 164;
    const Vector3 kPlayerAt{10, 0, -5};

    // The base set-up goes first. The reset is needed because the sweep's angle is static and
    // would otherwise carry over from the test before.
    void SetUp() override {
        support::GameSceneTest::SetUp();
        RadarSystem::resetSweep();
        rt.build([&] {
            GameObject& p = GameObject::create("Player");
            p.setTag("Player");
            p.transform().setPosition(kPlayerAt);
            radar = &p.addComponent<RadarSystem>();
            radar->Size = 200;
            // 40 m at two pixels a metre is 80 pixels out, and half a 14-pixel blip makes 87,
            // still inside the 100-pixel radius. So with these values the range hides a blip
            // before the rim does.
            radar->Distance = 80;
            radar->Scale = 0.5f;
            radar->PositionAlignment = AlignmentOfRadar::LeftTop;
            radar->PositionOffset = {16, 64};
            // Tags and Navtexture pair up by index: a blip's tagIndex 0 is "Enemy" with the first
            // picture, 1 is "AIPlayerCharacter" with the second.
            radar->EnemyTag = {"Enemy", "AIPlayerCharacter"};
            radar->Navtexture = {pic(Shape::Disc, 14, 14), pic(Shape::Disc, 14, 14)};
            radar->Friend = pic(Shape::Rect, 12, 12);
            radar->NavBG = pic(Shape::Disc, 200, 200);
            radar->NavCompass = pic(Shape::Triangle, 16, 22);
            radar->radarRotate = pic(Shape::Wedge, 200, 200);
        });
        rt.runFrames(1);
    }
    // The offset is in world axes from the player, so its length is the distance the radar
    // measures. The object gives no blip until the caller runs a frame.
    GameObject& object(const std::string& tag, Vector3 offset) {
        GameObject* out = nullptr;
        rt.build([&] {
            out = &GameObject::create(tag + "Car");
            out->setTag(tag);
            out->transform().setPosition(kPlayerAt + offset);
        });
        return *out;
    }
    // The radar is a component of the player, so this turns the player too.
    void heading(float degrees) { radar->transform().setRotation(Quaternion::euler(0, degrees, 0)); }
    // The frame after the new layout makes the radar work out its size and blips again; without it
    // a test would read those of the old window.
    void window(float w, float h) {
        CanvasDraw::of(rt).setLayout(CanvasLayout(w, h));
        rt.runFrames(1);
    }

    Runtime rt;
    // Points at the component on the player object made in SetUp; the fixture does not own it.
    RadarSystem* radar = nullptr;
};

TEST_F(RadarSystemTest, ShowsWhatLiesJustInsideItsRangeOnEverySideAndNothingJustOutside) {
    struct Case {
        const char* side;
        Vector3 direction;
        Vector2 screen; // per metre, from the centre
    };
    // Canvas y grows downward, so +z has a negative y. At 39.9 m, -z lands at y = 164 + 79.8 =
    // 243.8.
    const Case sides[] = {{"+x right", {1, 0, 0}, {2, 0}},
                          {"-x left", {-1, 0, 0}, {-2, 0}},
                          {"+z up", {0, 0, 1}, {0, -2}},
                          {"-z down", {0, 0, -1}, {0, 2}}};
    for (bool mapRotation : {false, true}) {
        radar->MapRotation = mapRotation; // heading 0: turning the map changes nothing
        for (const Case& c : sides) {
            // Adding 40 to the player's 10 or -5 is exact in float, so the middle case really sits
            // on the limit and is not moved off it by rounding.
            for (float metres : {39.9f, 40.0f, 40.1f}) {
                SCOPED_TRACE(std::string(c.side) + " at " + std::to_string(metres) + (mapRotation ? " turning" : ""));
                GameObject& obj = object("Enemy", c.direction * metres);
                rt.runFrames(1);
                const bool inside = metres <= 40.0f; // exactly at the range is in
                // An ASSERT, since the lines below index the first blip and must not run on an
                // empty list.
                ASSERT_EQ(radar->blips().size(), inside ? 1u : 0u);
                if (inside) {
                    EXPECT_NEAR(radar->blips()[0].position.x, kCx + c.screen.x * metres, 0.01f);
                    EXPECT_NEAR(radar->blips()[0].position.y, kCy + c.screen.y * metres, 0.01f);
                }
                // The size check counts every blip on the radar, so each distance has to start
                // without the object of the last one.
                destroy(obj);
                rt.runFrames(1);
            }
        }
    }
}

TEST_F(RadarSystemTest, TheRangeCountsHeightButThePositionIgnoresIt) {
    // Both objects are 30 m away on the ground, so height alone decides which is left out.
    object("Enemy", {30, 29, 0}); // 41.7 m away, 30 m to the right
    object("Enemy", {30, 20, 0}); // 36.1 m away
    rt.runFrames(1);
    ASSERT_EQ(radar->blips().size(), 1u);
    // 30 m at two pixels a metre gives 60. Had height stretched the position, 36.1 m would land
    // near 72.
    EXPECT_NEAR(radar->blips()[0].position.x, kCx + 60, 0.01f);
    EXPECT_NEAR(radar->blips()[0].position.y, kCy, 0.01f);
}

TEST_F(RadarSystemTest, ABlipCrossingTheRimOfTheCircleIsHiddenEvenInRange) {
    // 100 m range over a 100-pixel radius: one pixel a metre, a 14-pixel blip fits up to 93 m.
    radar->Distance = 200;
    struct Case {
        Vector3 offset;
        bool shown;
    };
    // All five are within 100 m, so only the rim can hide them. It is measured radially: 66 on
    // each axis is 93.3 from the centre and hidden, though each axis alone is far below 93; 65.6
    // gives 92.8 and fits.
    for (Case c : {Case{{92.9f, 0, 0}, true}, Case{{93.1f, 0, 0}, false}, Case{{0, 0, -92.9f}, true},
                   Case{{-66, 0, 66}, false} /* 93.3 m on the diagonal */, Case{{-65.6f, 0, 65.6f}, true}}) {
        SCOPED_TRACE(c.offset.x + c.offset.z);
        radar->Scale = 1;
        GameObject& obj = object("Enemy", c.offset);
        rt.runFrames(1);
        EXPECT_EQ(radar->blips().size(), c.shown ? 1u : 0u);
        destroy(obj);
        rt.runFrames(1);
    }
}

TEST_F(RadarSystemTest, TurningTheMapPutsWhatLiesAheadAboveTheCentre) {
    radar->MapRotation = true;
    heading(90); // facing +x
    // Facing +x, 30 m ahead becomes 60 pixels up, y = 104, and 20 m towards +z becomes 40 pixels
    // left, x = 76.
    object("Enemy", {30, 0, 0});            // ahead
    object("AIPlayerCharacter", {0, 0, 20}); // to the left
    rt.runFrames(1);
    ASSERT_EQ(radar->blips().size(), 2u);
    EXPECT_NEAR(radar->blips()[0].position.x, kCx, 0.01f);
    EXPECT_NEAR(radar->blips()[0].position.y, kCy - 60, 0.01f);
    EXPECT_NEAR(radar->blips()[1].position.x, kCx - 40, 0.01f);
    EXPECT_NEAR(radar->blips()[1].position.y, kCy, 0.01f);
    EXPECT_EQ(radar->blips()[1].tagIndex, 1);
    // Without it the map stays north up.
    radar->MapRotation = false;
    rt.runFrames(1);
    EXPECT_NEAR(radar->blips()[0].position.x, kCx + 60, 0.01f);
    EXPECT_NEAR(radar->blips()[0].position.y, kCy, 0.01f);
}

TEST_F(RadarSystemTest, TheRangeInTheWorldIsTheSameOnEveryWindow) {
    object("Enemy", {39.9f, 0, 0});
    struct Case {
        float w, h;
        // Width plays no part: 2560 x 720 keeps unit 1 and 3440 x 1080 has the same 1.5 as 1920 x
        // 1080.
        float unit; // the HUD's scale: the window's height over 720
    };
    for (Case c : {Case{800, 600, 600.0f / 720}, Case{1280, 720, 1}, Case{1920, 1080, 1.5f}, Case{2560, 720, 1},
                   Case{3440, 1080, 1.5f}}) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.w)) + "x" + std::to_string(static_cast<int>(c.h)));
        window(c.w, c.h);
        EXPECT_FLOAT_EQ(radar->range(), 40);
        EXPECT_NEAR(radar->sizePixels(), 200 * c.unit, 0.01f);
        ASSERT_EQ(radar->blips().size(), 1u);
        // Same place on the radar, in proportion to its size.
        const Vector2 centre = radar->centre();
        EXPECT_NEAR(centre.x, (16 + 100) * c.unit, 0.01f);
        // 39.9 m is 79.8 canvas units, so 119.7 pixels at 1080 high. The blip keeps its share of
        // the radar's radius.
        EXPECT_NEAR(radar->blips()[0].position.x - centre.x, 79.8f * c.unit, 0.01f);
        EXPECT_NEAR(radar->blips()[0].width, 14 * c.unit, 0.01f);
    }
}

TEST_F(RadarSystemTest, ConvertToNavPositionWithoutAPlayerIsTheOrigin) {
    RadarSystem& lone = *[&] {
        RadarSystem* r = nullptr;
        rt.build([&] { r = &GameObject::create("Loose").addComponent<RadarSystem>(); });
        return r;
    }();
    // No frame has run since this radar was made, so it has no player to measure from yet.
    EXPECT_EQ(lone.ConvertToNavPosition({5, 0, 5}).x, 0);
    EXPECT_EQ(lone.ConvertToNavPosition({5, 0, 5}).y, 0);
    // From its first frame on it centres on its own object.
    rt.runFrames(1);
    // It takes its own object even though another one in the scene is tagged "Player".
    EXPECT_EQ(lone.Player.get(), &lone.gameObject());
}

TEST_F(RadarSystemTest, AScaleOfZeroOrLessIsOneFromTheNextFrame) {
    radar->Scale = -2;
    rt.runFrames(1);
    // The correction is written back to the field itself, not just used for the drawing.
    EXPECT_EQ(radar->Scale, 1);
}

TEST(AlignmentOfRadarTest, CornersAndEdgesOfTheWindow) {
    struct Case {
        AlignmentOfRadar a;
        float w, h;
        Vector2 expected; // with a 100-pixel radar and an offset of (3, 4)
    };
    // The last argument is the position held so far; a value outside the enum returns it
    // unchanged, without the offset.
    const Vector2 offset{3, 4}, before{-7, -9};
    // Right and bottom subtract the radar's size, then add the offset: 1280 - 100 + 3 = 1183 and
    // 720 - 100 + 4 = 624. The middle is half the width less half the size: 640 - 50 + 3 = 593.
    // The half is a whole number, so 801 gives 400 - 50 + 3 = 353, not 353.5.
    for (Case c : {Case{AlignmentOfRadar::None, 1280, 720, {3, 4}},
                   Case{AlignmentOfRadar::LeftTop, 1280, 720, {3, 4}},
                   Case{AlignmentOfRadar::RightTop, 1280, 720, {1183, 4}},
                   Case{AlignmentOfRadar::LeftBot, 1280, 720, {3, 624}},
                   Case{AlignmentOfRadar::RightBot, 1280, 720, {1183, 624}},
                   Case{AlignmentOfRadar::MiddleTop, 1280, 720, {593, 104}}, // one size below the top
                   Case{AlignmentOfRadar::MiddleTop, 801, 600, {353, 104}},  // half of 801 is 400
                   Case{AlignmentOfRadar::MiddleBot, 801, 600, {353, 504}},
                   Case{static_cast<AlignmentOfRadar>(7), 1280, 720, before},
                   Case{static_cast<AlignmentOfRadar>(-1), 1280, 720, before}}) {
        SCOPED_TRACE(static_cast<int>(c.a));
        const Vector2 got = RadarSystem::alignedPosition(c.a, c.w, c.h, 100, offset, before);
        EXPECT_FLOAT_EQ(got.x, c.expected.x);
        EXPECT_FLOAT_EQ(got.y, c.expected.y);
    }
}

TEST_F(RadarSystemTest, TheSweepTurnsSixtyDegreesASecondAtAnyFrameRate) {
    // A second radar in the scene must not speed it up.
    rt.build([&] {
        // The angle is shared, so if each radar advanced it, 1.5 seconds would give 180 instead of
        // 90.
        auto& other = GameObject::create("Other").addComponent<RadarSystem>();
        other.EnemyTag = {"Enemy"};
    });
    for (float fps : {20.0f, 30.0f, 60.0f, 144.0f, 240.0f}) {
        SCOPED_TRACE(fps);
        RadarSystem::resetSweep();
        rt.setFrameDelta(1.0f / fps);
        // 1.5 seconds of frames, 30 at 20 fps and 360 at 240. At 20 fps one frame is 3 degrees, so
        // the tolerance of 1 would catch a single frame too many or too few.
        rt.runFrames(static_cast<int>(std::lround(fps * 1.5f)));
        EXPECT_NEAR(RadarSystem::rotationAngle, 90, 1);
    }
    // Paused (time scale near 0) it stands still.
    RadarSystem::resetSweep();
    rt.setFrameDelta(1.0f / 60);
    Time::setTimeScale(0.0001f);
    // 600 frames come to only 0.001 seconds of game time. That would still be 0.06 degrees, so the
    // exact 0 below means the sweep stops and does not creep.
    rt.runFrames(600);
    // The time scale is static, so it is put back for the tests that follow.
    Time::setTimeScale(1);
    EXPECT_EQ(RadarSystem::rotationAngle, 0);
}

TEST_F(RadarSystemTest, RescueCharactersShowOnTheirLevelUntilSaved) {
    object("Friend1", {5, 0, 0});
    object("Friend2", {0, 0, 5});
    object("Wife", {-5, 0, 0});
    struct Case {
        int level;
        const char* savedKey; // set to 1 first, or none
        int shown;
        float x; // where the one shown lies
    };
    // Level 11 shows Friend1, 15 Friend2 and 21 Wife, each until its own key is set; another's key
    // changes nothing. The three lie at different x, so the position tells which one is shown.
    for (Case c : {Case{11, nullptr, 1, kCx + 10}, Case{11, "friend1", 0, 0}, Case{11, "friend2", 1, kCx + 10},
                   Case{15, nullptr, 1, kCx}, Case{15, "friend2", 0, 0}, Case{21, nullptr, 1, kCx - 10},
                   Case{21, "Wife", 0, 0}, Case{12, nullptr, 0, 0}, Case{0, nullptr, 0, 0}}) {
        SCOPED_TRACE(std::to_string(c.level) + (c.savedKey ? std::string(" saved ") + c.savedKey : ""));
        // Clears the key a previous case saved, which would otherwise keep its character hidden.
        Prefs::resetForTests();
        if (c.savedKey) Prefs::setInt(c.savedKey, 1);
        Constant::Selected_Level = c.level;
        rt.runFrames(1);
        ASSERT_EQ(static_cast<int>(radar->blips().size()), c.shown);
        if (c.shown) {
            // These do not come from EnemyTag, so they carry no index into it.
            EXPECT_EQ(radar->blips()[0].tagIndex, -1);
            EXPECT_NEAR(radar->blips()[0].position.x, c.x, 0.01f);
        }
    }
}

TEST_F(RadarSystemTest, DrawsBackgroundBlipsArrowAndSweepInThatOrderTurnedByTheHeading) {
    object("Enemy", {20, 0, 0});
    heading(90);
    radar->ColorMult = Color(1, 0.5f, 1, 0.5f);
    RadarSystem::resetSweep();
    rt.runFrames(1);
    const auto& north = CanvasDraw::of(rt).items();
    ASSERT_EQ(north.size(), 4u);
    const Shape order[] = {Shape::Disc, Shape::Disc, Shape::Triangle, Shape::Wedge};
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(north[i].picture.shape, order[i]) << i;
    EXPECT_FLOAT_EQ(north[0].angle, 0);
    EXPECT_NEAR(north[2].angle, 90, 0.01f);                                    // the arrow turns
    EXPECT_NEAR(north[3].angle, 90 + RadarSystem::rotationAngle, 0.01f);       // the sweep on top of it
    EXPECT_EQ(north[2].color(), Color(1, 0.5f, 1, 0.5f));                      // tinted
    EXPECT_EQ(north[0].layer, CanvasDraw::Layer::UnderCanvas);                 // under the HUD's panels

    radar->MapRotation = true;
    rt.runFrames(1);
    const auto& turned = CanvasDraw::of(rt).items();
    ASSERT_EQ(turned.size(), 4u);
    // The heading moves from the arrow to the map: the background takes -90, the arrow 0, and the
    // sweep loses the 90 it had above.
    EXPECT_NEAR(turned[0].angle, -90, 0.01f); // the map turns
    EXPECT_NEAR(turned[2].angle, 0, 0.01f);   // the arrow points up
    EXPECT_NEAR(turned[3].angle, RadarSystem::rotationAngle, 0.01f);

    radar->Show = false;
    rt.runFrames(1);
    EXPECT_TRUE(CanvasDraw::of(rt).items().empty());
}

TEST_F(RadarSystemTest, LayersLeftUnsetAreSkippedAndATagWithoutAPictureShowsNothing) {
    radar->NavBG.reset();
    radar->NavCompass.reset();
    radar->radarRotate.reset();
    radar->Navtexture.resize(1); // none for the team-mates
    object("Enemy", {5, 0, 0});
    // Well within range and the rim, so the lack of a second picture is all that hides it.
    object("AIPlayerCharacter", {0, 0, 5});
    rt.runFrames(1);
    ASSERT_EQ(radar->blips().size(), 1u);
    EXPECT_EQ(CanvasDraw::of(rt).items().size(), 1u);
}

TEST_F(RadarSystemTest, AVehiclePartTaggedLikeItsVehicleGivesNoSecondBlip) {
    GameObject& mate = object("AIPlayerCharacter", {10, 0, 0});
    rt.build([&] {
        GameObject& collider = GameObject::create("Collider");
        collider.setTag("AIPlayerCharacter");
        collider.transform().setParent(&mate.transform(), false);
    });
    rt.runFrames(1);
    ASSERT_EQ(radar->blips().size(), 1u);
    // The blip that stays must be the vehicle's, not its part's.
    EXPECT_EQ(radar->blips()[0].object.get(), &mate);
}

} // namespace
