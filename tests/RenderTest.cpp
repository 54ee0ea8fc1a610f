// Drawing in a real window (run under Xvfb with software GL): the sky and a lit box, a dent
// showing in the next frame, and cameras switching by activation. Skipped without a display.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshPrimitives.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Material.h"
#include "engine/render/SkinTexture.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/Window.h"

using namespace engine;

namespace {

struct Rgb {
    int r, g, b;
};

bool haveDisplay() {
    const char* d = std::getenv("DISPLAY");
    return d && *d;
}

class Picture {
public:
    int w = 0, h = 0;
    std::vector<uint8_t> px;
    Rgb at(int x, int y) const {
        const uint8_t* p = &px[(static_cast<size_t>(y) * w + x) * 4];
        return {p[0], p[1], p[2]};
    }
};

// Renders one frame, writes it through the screenshot path and reads the PNG back.
Picture shoot(Runtime& rt, RenderSystem& rs, const std::string& name) {
    rt.runFrames(1);
    std::string path = ::testing::TempDir() + "render_" + name + ".png";
    Picture p;
    EXPECT_TRUE(rs.screenshot(path));
    EXPECT_TRUE(RenderSystem::readPng(path, p.w, p.h, p.px));
    return p;
}

GameObject& box(const std::string& name, const Vector3& pos, const Color& c) {
    GameObject& o = Runtime::get().createObject(name);
    o.transform().setPosition(pos);
    o.addComponent<MeshFilter>().mesh = MeshPrimitives::box({1.5f, 1.5f, 1.5f});
    o.addComponent<MeshRenderer>().color = c;
    return o;
}

Camera& camera(const std::string& name, const Vector3& pos, const Vector3& target, float depth) {
    GameObject& o = Runtime::get().createObject(name);
    o.transform().setPosition(pos);
    o.transform().lookAt(target);
    Camera& c = o.addComponent<Camera>();
    c.depth = depth;
    return c;
}

bool reddish(Rgb c) { return c.r > 90 && c.r > 2 * c.g && c.r > 2 * c.b; }
bool greenish(Rgb c) { return c.g > 90 && c.g > 2 * c.r && c.g > 2 * c.b; }

class RenderTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!haveDisplay()) GTEST_SKIP() << "no DISPLAY";
        Window::Settings s;
        s.width = 320;
        s.height = 240;
        s.vsync = false;
        window = std::make_unique<Window>(s);
        ASSERT_TRUE(window->ok()) << window->error();
        rt = std::make_unique<Runtime>();
        rs = &rt->addSystem<RenderSystem>(*window);
        ASSERT_TRUE(rs->ok());
    }
    void TearDown() override {
        rt.reset(); // the systems go before the window and its context
        window.reset();
    }
    std::unique_ptr<Window> window;
    std::unique_ptr<Runtime> rt;
    RenderSystem* rs = nullptr;
};

} // namespace

TEST_F(RenderTest, RedBoxInFrontOfDaySkyThenNight) {
    rt->build([] {
        box("Box", {0, 1, 0}, Color::red());
        camera("Cam", {0, 1, -5}, {0, 1, 0}, 0);
    });
    Picture day = shoot(*rt, *rs, "day");
    ASSERT_EQ(day.w, 320);
    ASSERT_EQ(day.h, 240);
    Rgb centre = day.at(160, 120), corner = day.at(2, 2);
    EXPECT_TRUE(reddish(centre)) << centre.r << "," << centre.g << "," << centre.b;
    EXPECT_GT(corner.b, 150);
    EXPECT_GT(corner.b, corner.r);
    EXPECT_EQ(rs->lastFrame().meshUploads, 1);

    ASSERT_TRUE(rs->setSky("night"));
    EXPECT_FALSE(rs->setSky("dusk"));
    Picture night = shoot(*rt, *rs, "night");
    Rgb nightCorner = night.at(2, 2);
    EXPECT_LT(nightCorner.b + nightCorner.g + nightCorner.r, (corner.r + corner.g + corner.b) / 3);
    EXPECT_TRUE(reddish(night.at(160, 120)) || night.at(160, 120).r > night.at(160, 120).b);
    EXPECT_EQ(rs->lastFrame().meshUploads, 0); // cached
}

// Only what the camera can see is drawn: boxes behind it, beyond its far plane or far off to
// a side are skipped; one whose middle is off-screen but whose edge shows is still drawn.
TEST_F(RenderTest, WhatTheCameraCannotSeeIsNotDrawn) {
    GameObject* edge = nullptr;
    rt->build([&] {
        box("Ahead", {0, 1, 0}, Color::red());
        box("Behind", {0, 1, -12}, Color::red());
        box("Beyond", {0, 1, 500}, Color::red());
        box("FarLeft", {-60, 1, 0}, Color::red());
        edge = &box("Edge", {3.6f, 1, 0}, Color::green()); // half a box past the right edge
        Camera& c = camera("Cam", {0, 1, -5}, {0, 1, 0}, 0);
        c.farClip = 100;
    });
    Picture p = shoot(*rt, *rs, "culling");
    EXPECT_EQ(rs->lastFrame().culled, 3);
    bool edgeShows = false;
    for (int y = 0; y < p.h; ++y) edgeShows = edgeShows || greenish(p.at(p.w - 1, y));
    EXPECT_TRUE(edgeShows) << "a box partly in view is drawn";
    edge->setActive(false);
    shoot(*rt, *rs, "culling2");
    EXPECT_EQ(rs->lastFrame().culled, 3) << "inactive meshes are not counted";
}

// The game sets the scene's sky without a renderer in sight; the renderer takes it in its next
// frame, and the next scene starts on the day sky again.
TEST_F(RenderTest, TheScenesSkyIsDrawnAndASceneLoadBringsBackTheDay) {
    auto scene = [] {
        box("Box", {0, 1, 0}, Color::red());
        camera("Cam", {0, 1, -5}, {0, 1, 0}, 0);
    };
    rt->registerScene("Arena", scene);
    rt->loadSceneNow("Arena");
    const Rgb day = shoot(*rt, *rs, "scene_day").at(2, 2);
    RenderSettings::setSky("night");
    const Rgb night = shoot(*rt, *rs, "scene_night").at(2, 2);
    EXPECT_EQ(rs->sky(), "night");
    EXPECT_LT(night.r + night.g + night.b, (day.r + day.g + day.b) / 3);
    rt->loadSceneNow("Arena");
    EXPECT_EQ(RenderSettings::sky(), "day");
    const Rgb again = shoot(*rt, *rs, "scene_day_again").at(2, 2);
    EXPECT_EQ(rs->sky(), "day");
    EXPECT_NEAR(again.b, day.b, 3);
}

TEST_F(RenderTest, DentShowsInTheNextFrame) {
    GameObject* b = nullptr;
    rt->build([&] {
        b = &box("Box", {0, 1, 0}, Color::red());
        camera("Cam", {0, 1, -5}, {0, 1, 0}, 0);
    });
    // Seen from -Z, world +X is on the right of the picture.
    Picture before = shoot(*rt, *rs, "before_dent");
    ASSERT_TRUE(reddish(before.at(190, 120)));

    auto& mesh = *b->getComponent<MeshFilter>()->mesh;
    for (auto& v : mesh.vertices)
        if (v.x > 0) v.x = -0.3f; // the right half caved in
    mesh.markChanged();
    Picture after = shoot(*rt, *rs, "after_dent");
    EXPECT_EQ(rs->lastFrame().meshUploads, 1);
    Rgb px = after.at(190, 120);
    EXPECT_FALSE(reddish(px)) << px.r << "," << px.g << "," << px.b;
    EXPECT_GT(px.b, px.r);
    EXPECT_TRUE(reddish(after.at(125, 120))); // the left half is still there
}

TEST_F(RenderTest, CamerasSwitchByActivation) {
    Camera* high = nullptr;
    rt->build([&] {
        box("Red", {0, 1, 0}, Color::red());
        box("Green", {20, 1, 0}, Color::green());
        camera("Low", {0, 1, -5}, {0, 1, 0}, 0);
        high = &camera("High", {20, 1, -5}, {20, 1, 0}, 1);
        // Particles draw without disturbing the opaque pass.
        GameObject& smoke = Runtime::get().createObject("Smoke");
        smoke.transform().setPosition({0, 3, 0});
        smoke.addComponent<ParticleSystem>().applyPreset(ParticleSystem::Preset::Smoke);
    });
    Picture p1 = shoot(*rt, *rs, "high");
    EXPECT_TRUE(greenish(p1.at(160, 120)));
    EXPECT_EQ(Camera::active(), high);

    high->gameObject().setActive(false);
    Picture p2 = shoot(*rt, *rs, "low");
    EXPECT_TRUE(reddish(p2.at(160, 120)));
    EXPECT_GT(rs->lastFrame().particles, 0);

    high->gameObject().setActive(true);
    high->setEnabled(false);
    Picture p3 = shoot(*rt, *rs, "disabled");
    EXPECT_TRUE(reddish(p3.at(160, 120)));
}
TEST_F(RenderTest, SunShadowsDarkenTheGroundAtHighQuality) {
    rt->build([] {
        box("Box", {0, 2, 0}, Color::red());
        camera("Cam", {-2.5f, 3.5f, -3}, {0, 1.5f, 0}, 0);
        GameObject& g = box("Ground", {0, -0.25f, 0}, {0.4f, 0.6f, 0.3f, 1});
        g.transform().setLocalScale({20, 0.33f, 20});
    });
    Picture flat = shoot(*rt, *rs, "no_shadow");
    rs->setQuality(2);
    Picture shadowed = shoot(*rt, *rs, "shadow");
    int darker = 0, brighter = 0;
    for (int y = 0; y < flat.h; ++y)
        for (int x = 0; x < flat.w; ++x) {
            Rgb a = flat.at(x, y), b = shadowed.at(x, y);
            int sa = a.r + a.g + a.b, sb = b.r + b.g + b.b;
            if (sb * 4 < sa * 3) ++darker;
            if (sb > sa + 6) ++brighter;
        }
    EXPECT_GT(darker, 500); // the box's shadow on the ground
    EXPECT_EQ(brighter, 0);
}

TEST(RenderSkins, FiveSkinsPerVehicleDiffer) {
    Color base{0.8f, 0.1f, 0.1f, 1};
    std::vector<std::shared_ptr<SkinTexture>> skins;
    for (int i = 0; i < SkinTexture::kSkinsPerVehicle; ++i) skins.push_back(SkinTexture::make(base, i, 32));
    for (int i = 0; i < SkinTexture::kSkinsPerVehicle; ++i) {
        ASSERT_EQ(skins[i]->rgba.size(), 32u * 32u * 4u);
        for (int j = i + 1; j < SkinTexture::kSkinsPerVehicle; ++j) {
            EXPECT_NE(skins[i]->rgba, skins[j]->rgba) << i << " vs " << j;
            EXPECT_FALSE(SkinTexture::tint(base, i) == SkinTexture::tint(base, j)) << i << " vs " << j;
        }
    }
    EXPECT_EQ(SkinTexture::tint(base, 0), base);
}

TEST_F(RenderTest, SkinTextureShowsItsStripe) {
    GameObject* b = nullptr;
    rt->build([&] {
        b = &box("Box", {0, 1, 0}, Color::white());
        camera("Cam", {0, 1, -5}, {0, 1, 0}, 0);
    });
    auto* r = b->getComponent<MeshRenderer>();
    r->texture = SkinTexture::make(Color::red(), 0);
    Picture plain = shoot(*rt, *rs, "skin0");
    EXPECT_TRUE(reddish(plain.at(160, 120)));
    r->texture = SkinTexture::make(Color::red(), 1); // a light stripe down the middle
    Picture striped = shoot(*rt, *rs, "skin1");
    Rgb mid = striped.at(160, 120);
    EXPECT_FALSE(reddish(mid)) << mid.r << "," << mid.g << "," << mid.b;
    EXPECT_GT(mid.g, 90);
    EXPECT_FALSE(reddish(striped.at(135, 120))); // skin 1 turns the paint's hue too
}

// Renderers sharing a material all show its swapped texture; a sprite is cut out where its
// picture is clear, so what lies behind shows through.
TEST_F(RenderTest, SharedMaterialSwapsShowEverywhereAndSpritesCutOut) {
    GameObject *left = nullptr, *right = nullptr;
    rt->build([&] {
        left = &box("Left", {-1.2f, 1, 0}, Color::white());
        right = &box("Right", {1.2f, 1, 0}, Color::white());
        camera("Cam", {0, 1, -6}, {0, 1, 0}, 0);
    });
    auto material = std::make_shared<Material>();
    material->setMainTexture(SkinTexture::make(Color::red(), 0));
    for (GameObject* o : {left, right}) o->getComponent<MeshRenderer>()->sharedMaterial = material;
    Picture red = shoot(*rt, *rs, "material_red");
    EXPECT_TRUE(reddish(red.at(110, 120)));
    EXPECT_TRUE(reddish(red.at(210, 120)));
    material->setMainTexture(SkinTexture::make(Color::green(), 0));
    Picture green = shoot(*rt, *rs, "material_green");
    EXPECT_TRUE(greenish(green.at(110, 120)));
    EXPECT_TRUE(greenish(green.at(210, 120)));

    // A red sprite whose right half is clear, in front of the right box.
    auto pic = std::make_shared<SkinTexture>();
    pic->width = pic->height = 8;
    pic->rgba.assign(8 * 8 * 4, 0);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 4; ++x) {
            uint8_t* p = &pic->rgba[(static_cast<size_t>(y) * 8 + x) * 4];
            p[0] = 255;
            p[3] = 255;
        }
    rt->build([&] {
        GameObject& s = Runtime::get().createObject("Sprite");
        s.transform().setPosition({1.2f, 1, -1.5f});
        auto& sprite = s.addComponent<SpriteRenderer>();
        sprite.sprite = pic;
        sprite.width = sprite.height = 1.2f;
    });
    Picture cut = shoot(*rt, *rs, "sprite");
    int redPixels = 0, greenPixels = 0;
    for (int x = 170; x < 260; ++x) {
        Rgb c = cut.at(x, 120);
        redPixels += reddish(c);
        greenPixels += greenish(c);
    }
    EXPECT_GT(redPixels, 10) << "the sprite's opaque half";
    EXPECT_GT(greenPixels, 10) << "the box behind its clear half";
}

TEST_F(RenderTest, WindowClosedBeforeTheRuntimeIsSafe) {
    rt->build([] {
        box("Box", {0, 1, 0}, Color::red());
        camera("Cam", {0, 1, -5}, {0, 1, 0}, 0);
    });
    rt->runFrames(1);
    window.reset(); // its context took the GL objects along
    rt->runFrames(1);
    EXPECT_FALSE(rs->screenshot(::testing::TempDir() + "render_gone.png"));
    rt.reset();
}
