/*
 * Animates a blast from a clock and four curves. awake() builds the ball, ring and glare as
 * children, restart() zeroes the clock and shows them again, and advance() moves the clock and
 * calls apply(), which puts the curve values on the pieces. A radius of 0 from a curve is the
 * signal to hide that piece. The pieces may be unset, as in a headless run, so each use checks its
 * reference first while the clock goes on.
 */
#include "engine/render/ExplosionFlash.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/core/GameObject.h"
#include "engine/core/Mathf.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderSystem.h"

namespace engine {

namespace {

// Built at the first call and shared afterwards, so it must not be edited for one blast: size
// comes from the transform and colour from the renderer.
std::shared_ptr<Mesh> unitBall() {
    static const std::shared_ptr<Mesh> m = [] {
        auto mesh = std::make_shared<Mesh>();
        const int rings = 8, sides = 14;
        for (int i = 0; i <= rings; ++i) {
            float a = Mathf::PI * static_cast<float>(i) / rings;
            // Runs to j == sides, so the first column is repeated at the seam with u = 1: 15
            // vertices to a ring for 14 sides.
            for (int j = 0; j <= sides; ++j) {
                float b = 2 * Mathf::PI * static_cast<float>(j) / sides;
                // On a unit sphere a point is also its own normal.
                Vector3 n{std::sin(a) * std::cos(b), std::cos(a), std::sin(a) * std::sin(b)};
                mesh->vertices.push_back(n);
                mesh->normals.push_back(n);
                mesh->uvs.insert(mesh->uvs.end(), {static_cast<float>(j) / sides, static_cast<float>(i) / rings});
            }
        }
        for (int i = 0; i < rings; ++i)
            for (int j = 0; j < sides; ++j) {
                // b lies one ring further on, 15 vertices after a. For i = 1, j = 2, a is 17 and b
                // is 32, giving triangles 17, 32, 18 and 18, 32, 33.
                auto a = static_cast<uint32_t>(i * (sides + 1) + j), b = a + sides + 1;
                mesh->triangles.insert(mesh->triangles.end(), {a, b, a + 1, a + 1, b, b + 1});
            }
        mesh->recalculateBounds();
        return mesh;
    }();
    return m;
}

// A flat band between 0.82 and 1 of the unit radius, facing up.
std::shared_ptr<Mesh> unitRing() {
    static const std::shared_ptr<Mesh> m = [] {
        auto mesh = std::make_shared<Mesh>();
        const int sides = 40;
        for (int j = 0; j <= sides; ++j) {
            float b = 2 * Mathf::PI * static_cast<float>(j) / sides;
            Vector3 d{std::cos(b), 0, std::sin(b)};
            mesh->vertices.push_back(d * 0.82f);
            mesh->vertices.push_back(d);
            mesh->normals.insert(mesh->normals.end(), {Vector3::up(), Vector3::up()});
            float u = static_cast<float>(j) / sides;
            mesh->uvs.insert(mesh->uvs.end(), {u, 0, u, 1});
        }
        for (int j = 0; j < sides; ++j) {
            // Vertices come in pairs, inner edge then outer: a and a + 1 at this angle, a + 2 and
            // a + 3 at the next.
            auto a = static_cast<uint32_t>(j * 2);
            mesh->triangles.insert(mesh->triangles.end(), {a, a + 2, a + 1, a + 1, a + 2, a + 3});
        }
        mesh->recalculateBounds();
        return mesh;
    }();
    return m;
}

float easeOut(float x) {
    // The clamp holds the curve at 1 once x passes 1, which flashRadiusAt() relies on. Halfway
    // gives 1 - 0.5 cubed = 0.875.
    x = std::clamp(x, 0.0f, 1.0f);
    return 1 - (1 - x) * (1 - x) * (1 - x);
}

} // namespace

float ExplosionFlash::flashRadiusAt(float t) const {
    if (flashSeconds <= 0 || t >= flashSeconds) return 0;
    // Starts at a quarter of the radius and is full after 60% of the time, then holds while the
    // opacity falls. With the defaults that is 0.8 m at 0 s, 2.9 m at 0.066 s and 3.2 m from 0.132
    // s.
    return flashRadius * (0.25f + 0.75f * easeOut(t / (flashSeconds * 0.6f)));
}

float ExplosionFlash::flashOpacityAt(float t) const {
    if (flashSeconds <= 0 || t >= flashSeconds) return 0;
    float x = t / flashSeconds;
    // The square keeps the ball bright early and drops it late: 0.75 is left at half time, where a
    // straight fade would leave 0.5.
    return std::clamp(1 - x * x, 0.0f, 1.0f);
}

float ExplosionFlash::ringRadiusAt(float t) const {
    if (ringSeconds <= 0 || t >= ringSeconds) return 0;
    // Grows over the whole of its time, from a tenth of the radius: with the defaults from 0.9 m
    // towards 9 m.
    return ringRadius * (0.1f + 0.9f * easeOut(t / ringSeconds));
}

float ExplosionFlash::ringOpacityAt(float t) const {
    if (ringSeconds <= 0 || t >= ringSeconds) return 0;
    return std::clamp(1 - t / ringSeconds, 0.0f, 1.0f);
}

void ExplosionFlash::awake() {
    if (!simulateHeadless && !RenderSystem::drawing()) return;
    // A piece that is already set is kept as it is, so one assigned beforehand is not built over.
    if (!flash) {
        GameObject& f = GameObject::create("FlashBall", &transform());
        f.setLayer(gameObject().layer());
        f.addComponent<MeshFilter>().mesh = unitBall();
        auto& r = f.addComponent<MeshRenderer>();
        r.castShadows = false;
        // Taken from flashColor once, here. apply() reads flashColor again at each step, so a
        // later change moves the base colour but not this glow.
        r.emissive = {flashColor.r, flashColor.g * 0.8f, flashColor.b * 0.5f, 1};
        flash = &f;
    }
    if (!ring) {
        GameObject& g = GameObject::create("Shockwave", &transform());
        g.setLayer(gameObject().layer());
        g.addComponent<MeshFilter>().mesh = unitRing();
        auto& r = g.addComponent<MeshRenderer>();
        r.castShadows = false;
        r.emissive = {ringColor.r * 0.5f, ringColor.g * 0.45f, ringColor.b * 0.35f, 1};
        ring = &g;
    }
    if (!glare) {
        GameObject& g = GameObject::create("Glare", &transform());
        g.setLayer(gameObject().layer());
        auto& ps = g.addComponent<ParticleSystem>();
        ps.applyPreset(ParticleSystem::Preset::Flash);
        // Continuous emission is off; restart() asks for the particles through burst instead.
        ps.emitting = false;
        // The glare's lifetime, height and sizes are worked out here once, so later edits to
        // flashSeconds or flashRadius do not reach it.
        ps.lifetime = flashSeconds * 1.4f;
        // Above the blast and not much wider than the ball, so the ground cuts little of it.
        g.transform().setLocalPosition({0, flashRadius * 0.5f, 0});
        ps.startSize = flashRadius * 1.6f;
        ps.endSize = flashRadius * 2.4f;
        ps.speed = 0;
        ps.startColor = {1, 0.85f, 0.55f, 0.9f};
        ps.endColor = {1, 0.4f, 0.1f, 0};
        glare = ps;
    }
}

void ExplosionFlash::onEnable() { restart(); }

void ExplosionFlash::restart() {
    t_ = 0;
    // apply() deactivated the ball and ring at the end of the last run and never activates them,
    // so this has to come before the call below.
    if (GameObject* f = flash.get()) f->setActive(true);
    if (GameObject* g = ring.get()) g->setActive(true);
    if (ParticleSystem* p = glare.get()) p->burst = 3;
    // Sets the size and colour for time 0 at once, so a reused object does not show the end of its
    // last run.
    apply();
}

void ExplosionFlash::advance(float dt) {
    if (finished()) return;
    t_ += std::max(0.0f, dt);
    apply();
}

void ExplosionFlash::update() { advance(Time::deltaTime()); }

void ExplosionFlash::apply() {
    if (GameObject* f = flash.get()) {
        float r = flashRadiusAt(t_);
        // The ball and the ring are tested apart because their times differ; the ball is normally
        // gone while the ring still runs.
        if (r <= 0) {
            f->setActive(false);
        } else {
            // The mesh has radius 1, so the scale is the radius.
            f->transform().setLocalScale({r, r, r});
            if (auto* mr = f->getComponent<MeshRenderer>()) {
                mr->color = flashColor;
                mr->color.a = flashColor.a * flashOpacityAt(t_);
            }
        }
    }
    if (GameObject* g = ring.get()) {
        float r = ringRadiusAt(t_);
        if (r <= 0) {
            g->setActive(false);
        } else {
            Vector3 at = transform().position();
            // With the defaults a blast at height 3 is 2.88 above groundHeight and its ring drops
            // to 0.12; one at height 5 is 4.88 above and keeps its ring at 5. A blast below
            // groundHeight has its ring lifted to it.
            if (ringOnGround && at.y - groundHeight <= maxGroundDrop) at.y = groundHeight;
            // Position and rotation are set in world space at each step, since the ring is a child
            // and would otherwise tilt and ride with a tumbling object.
            g->transform().setPosition(at);
            g->transform().setRotation(Quaternion::identity());
            g->transform().setLocalScale({r, 1, r});
            if (auto* mr = g->getComponent<MeshRenderer>()) {
                mr->color = ringColor;
                mr->color.a = ringColor.a * ringOpacityAt(t_);
            }
        }
    }
}

} // namespace engine
