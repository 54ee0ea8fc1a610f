// A destroyed vehicle, drawn, leaves a wreck: its body is drawn at every moment of the
// destruction (never four wheels alone), the wheels stay on it, and the player's wreck is
// still there after the vehicle has left play, when the failure panel shows.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "content/VehicleData.h"
#include "content/VehicleFactory.h"
#include "engine/core/Engine.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Window.h"
#include "engine/vehicle/WheelCollider.h"
#include "game/state/Tags.h"
#include "game/vehicles/HealthScript.h"
#include "support/GameSceneTest.h"
#include "support/PhysicsScene.h"

using namespace engine;

namespace {

Bounds worldBounds(const MeshFilter& mf) {
    const Bounds& b = mf.mesh->bounds();
    Vector3 lo{1e9f, 1e9f, 1e9f}, hi{-1e9f, -1e9f, -1e9f};
    for (int i = 0; i < 8; ++i) {
        const Vector3 e{i & 1 ? b.extents.x : -b.extents.x, i & 2 ? b.extents.y : -b.extents.y,
                        i & 4 ? b.extents.z : -b.extents.z};
        const Vector3 p = mf.transform().transformPoint(b.center + e);
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
    return Bounds::fromMinMax(lo, hi);
}

bool drawn(const Component& c) {
    const auto* r = c.getComponent<MeshRenderer>();
    return r && r->enabled() && c.gameObject().activeInHierarchy();
}

bool under(const GameObject& o, const GameObject& parent) {
    for (const Transform* t = &o.transform(); t; t = t->parent())
        if (&t->gameObject() == &parent) return true;
    return false;
}

struct Look {
    std::vector<Bounds> body, wheels; // of what is drawn
};

// What is drawn of the car now: the wheel models apart from the rest (the body), the floating
// health bar and markers left out.
Look look(const std::vector<GameObject*>& wheelModels, const std::vector<MeshFilter*>& all) {
    Look l;
    for (const MeshFilter* mf : all) {
        if (!mf->mesh || !drawn(*mf) || mf->gameObject().compareTag(Tags::Health)) continue;
        bool wheel = false;
        for (const GameObject* w : wheelModels) wheel = wheel || under(mf->gameObject(), *w);
        (wheel ? l.wheels : l.body).push_back(worldBounds(*mf));
    }
    return l;
}

Bounds merged(const std::vector<Bounds>& bs) {
    Vector3 lo = bs[0].min(), hi = bs[0].max();
    for (const Bounds& b : bs) {
        lo = {std::min(lo.x, b.min().x), std::min(lo.y, b.min().y), std::min(lo.z, b.min().z)};
        hi = {std::max(hi.x, b.max().x), std::max(hi.y, b.max().y), std::max(hi.z, b.max().z)};
    }
    return Bounds::fromMinMax(lo, hi);
}

class WreckTest : public support::GameSceneTest {};

TEST_F(WreckTest, TheBodyIsDrawnThroughoutTheDestructionWithItsWheelsOnIt) {
    const VehicleData& d = VehicleData::builtIn().garage.front();
    struct Case {
        const char* name;
        VehicleFactory::Driver driver;
        std::string tag;
        bool window;           // a renderer draws the match
        bool staysAfterHiding; // the wreck is still drawn once the vehicle has left play
    };
    // In a window: headless, the bare sequence runs (the health tests hold it), whose end
    // state the pinned match hashes read.
    const Case cases[] = {
        {"the player", VehicleFactory::Driver::Player, Tags::Player, true, true},
        {"an opponent", VehicleFactory::Driver::AI, Tags::Enemy, true, false},
    };
    const char* display = std::getenv("DISPLAY");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.window && !(display && *display)) {
            ADD_FAILURE() << "no DISPLAY: run under xvfb-run";
            continue;
        }
        std::unique_ptr<Window> window;
        if (c.window) {
            Window::Settings ws;
            ws.width = 160;
            ws.height = 120;
            ws.vsync = false;
            window = std::make_unique<Window>(ws);
            ASSERT_TRUE(window->ok()) << window->error();
        }
        support::PhysicsScene s(true); // after the window: it goes first
        if (window) s.rt.addSystem<RenderSystem>(*window);
        GameObject* car = nullptr;
        s.rt.build([&] {
            support::box("Ground", {0, -0.5f, 0}, {100, 1, 100});
            Prefab p = VehicleFactory::prefab(d, c.driver);
            p.position = {0, VehicleFactory::rideHeight(d) + 0.2f, 0};
            car = &instantiate(p);
            car->setTag(c.tag);
        });
        s.rt.runFrames(100); // settled on its wheels
        std::vector<GameObject*> wheelModels;
        for (WheelCollider* wc : car->getComponentsInChildren<WheelCollider>(true))
            wheelModels.push_back(wc->wheelModel.get());
        ASSERT_EQ(wheelModels.size(), 4u);
        const std::vector<MeshFilter*> meshes = car->getComponentsInChildren<MeshFilter>(true);

        car->getComponent<HealthScript>()->Damage(1e6f);
        for (int frame = 0; frame < 250; ++frame) { // 5 s: past the vehicle leaving play at 3.8 s
            s.rt.runFrames(1);
            SCOPED_TRACE("frame " + std::to_string(frame));
            const Look l = look(wheelModels, meshes);
            if (!car->activeSelf() && !c.staysAfterHiding) {
                EXPECT_TRUE(l.body.empty() && l.wheels.empty());
                continue;
            }
            ASSERT_FALSE(l.body.empty()) << "no body drawn";
            ASSERT_EQ(l.wheels.size(), 4u) << "the wheels went";
            const Bounds body = merged(l.body);
            for (const Bounds& w : l.wheels) {
                // Under the body's outline, and no wheel hangs below it by more than a tyre.
                EXPECT_GE(w.center.x, body.min().x - 0.3f);
                EXPECT_LE(w.center.x, body.max().x + 0.3f);
                EXPECT_GE(w.center.z, body.min().z);
                EXPECT_LE(w.center.z, body.max().z);
                EXPECT_GE(w.max().y, body.min().y);
            }
        }
        EXPECT_FALSE(car->activeSelf()) << "the vehicle itself still leaves play";
    }
}

} // namespace
