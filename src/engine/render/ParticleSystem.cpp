/*
 * Simulates short-lived particles on the CPU and holds the looks they can start from. Presets and
 * callers set the public fields, and step() reads them to age and move the living particles, drop
 * the expired ones and then emit new ones. Streaks skip the emission and go straight into the same
 * list, where step() ages them like the others. The list runs from oldest to newest, which the
 * eviction in emitStreak() relies on.
 */
#include "engine/render/ParticleSystem.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"

namespace engine {

// A field that a case does not name keeps its earlier value: `direction` is set by Flash alone and
// `emitting` by Tracer alone. `additive` is reset first, so switching from Fireball to Smoke turns
// it off.
void ParticleSystem::applyPreset(Preset p) {
    additive = p == Preset::Sparks;
    switch (p) {
    case Preset::Smoke:
        rate = 20; lifetime = 2; startSize = 0.6f; endSize = 2.0f; speed = 1; spread = 0.3f;
        gravity = {0, 0.6f, 0}; drag = 0.5f;
        startColor = {0.3f, 0.3f, 0.3f, 0.7f}; endColor = {0.15f, 0.15f, 0.15f, 0};
        break;
    case Preset::Sparks:
        rate = 60; lifetime = 0.4f; startSize = 0.12f; endSize = 0.04f; speed = 6; spread = 0.9f;
        gravity = {0, -9.8f, 0}; drag = 0.1f;
        startColor = {1, 0.9f, 0.4f, 1}; endColor = {1, 0.3f, 0, 0};
        break;
    case Preset::Explosion:
        rate = 0; burst = 60; lifetime = 1.0f; startSize = 1.0f; endSize = 3.0f; speed = 8; spread = 1;
        gravity = {0, 1, 0}; drag = 2.5f;
        startColor = {1, 0.75f, 0.2f, 1}; endColor = {0.25f, 0.1f, 0.05f, 0};
        break;
    case Preset::Dust:
        rate = 15; lifetime = 1.2f; startSize = 0.4f; endSize = 1.4f; speed = 0.8f; spread = 0.6f;
        gravity = {0, 0.2f, 0}; drag = 1.0f;
        startColor = {0.6f, 0.5f, 0.35f, 0.5f}; endColor = {0.6f, 0.5f, 0.35f, 0};
        break;
    case Preset::Flash:
        // A muzzle flash: a few big, bright, very short puffs pushed out of the barrel.
        rate = 0; lifetime = 0.09f; startSize = 0.7f; endSize = 0.25f; speed = 3; spread = 0.15f;
        direction = {0, 0, 1}; gravity = {}; drag = 0; additive = true;
        startColor = {1, 0.85f, 0.45f, 0.6f}; endColor = {1, 0.45f, 0.1f, 0};
        break;
    case Preset::Fireball:
        rate = 0; burst = 40; lifetime = 0.6f; startSize = 2.0f; endSize = 4.5f; speed = 6; spread = 1;
        gravity = {0, 2, 0}; drag = 3; additive = true;
        startColor = {1, 0.85f, 0.4f, 1}; endColor = {0.8f, 0.2f, 0.02f, 0};
        break;
    case Preset::Tracer:
        rate = 0; lifetime = 0.15f; startSize = 0.25f; endSize = 0.12f; speed = 0; spread = 0;
        gravity = {}; drag = 0; additive = true; emitting = false;
        startColor = {1, 0.95f, 0.6f, 1}; endColor = {1, 0.6f, 0.2f, 0};
        break;
    }
}

// Matches the lower-case name exactly; on false `out` is left as it was.
bool ParticleSystem::presetByName(const std::string& name, Preset& out) {
    if (name == "smoke") out = Preset::Smoke;
    else if (name == "sparks") out = Preset::Sparks;
    else if (name == "explosion") out = Preset::Explosion;
    else if (name == "dust") out = Preset::Dust;
    else if (name == "flash") out = Preset::Flash;
    else if (name == "fireball") out = Preset::Fireball;
    else if (name == "tracer") out = Preset::Tracer;
    else return false;
    return true;
}

float ParticleSystem::random01() { return rng_.next01(); }

Color ParticleSystem::colorAt(const Particle& p) const {
    float t = std::clamp(p.age / p.life, 0.0f, 1.0f);
    return {startColor.r + (endColor.r - startColor.r) * t, startColor.g + (endColor.g - startColor.g) * t,
            startColor.b + (endColor.b - startColor.b) * t, startColor.a + (endColor.a - startColor.a) * t};
}

void ParticleSystem::emitStreak(const Vector3& from, const Vector3& to, float life) {
    // A full list gives up its oldest particle so the new streak still shows, whereas step() stops
    // emitting at the limit.
    if (static_cast<int>(particles_.size()) >= maxParticles) particles_.erase(particles_.begin());
    Particle p;
    p.position = from;
    p.stretch = to - from;
    // Keeps the life above zero, since age is divided by it.
    p.life = std::max(life, 1e-3f);
    p.size = startSize;
    particles_.push_back(p);
}

void ParticleSystem::step(float dt) {
    // Floored at zero so a long frame stops a particle instead of reversing it: a drag of 2.5 over
    // 0.5 s would otherwise give -0.25.
    float damp = std::max(0.0f, 1.0f - drag * dt);
    for (auto& p : particles_) {
        p.age += dt;
        p.velocity = (p.velocity + gravity * dt) * damp;
        p.position += p.velocity * dt;
        float t = std::clamp(p.age / p.life, 0.0f, 1.0f);
        p.size = startSize + (endSize - startSize) * t;
    }
    // Runs before the emission, so expired particles make room under maxParticles in the same
    // step. remove_if keeps the order of the rest.
    particles_.erase(std::remove_if(particles_.begin(), particles_.end(), [](const Particle& p) { return p.age >= p.life; }),
                     particles_.end());

    // Comes after the ageing, so particles already in the air still finish while the component is
    // off. A pending burst is kept until it is on again.
    if (!isActiveAndEnabled()) {
        carry_ = 1;
        return;
    }
    // A burst comes out even when the steady stream is off (flashes, impact sparks).
    int n = burst;
    burst = 0;
    if (emitting) {
        // Carries the fraction of a particle between frames. At a rate of 20 and 0.016 s a frame,
        // the first step reaches 1.32, emits one and keeps 0.32; the next emission comes on the
        // fourth step, at 1.28.
        carry_ += rate * dt;
        n += static_cast<int>(carry_);
        carry_ -= static_cast<int>(carry_);
    } else {
        carry_ = 1;
    }
    Vector3 origin = transform().position();
    Vector3 dir = direction.normalized();
    // What does not fit under maxParticles is dropped rather than delayed, as `burst` is already
    // zero.
    for (int i = 0; i < n && static_cast<int>(particles_.size()) < maxParticles; ++i) {
        Vector3 rnd{random01() * 2 - 1, random01() * 2 - 1, random01() * 2 - 1};
        // The blend is normalised again so `spread` changes only the heading; the last factor
        // varies the speed from 0.6 to 1.4 times, so 6 gives 3.6 to 8.4.
        Vector3 v = (dir * (1 - spread) + rnd.normalized() * spread).normalized() * speed * (0.6f + 0.8f * random01());
        Particle p;
        p.position = origin;
        p.velocity = v;
        p.life = lifetime * (0.7f + 0.6f * random01());
        p.size = startSize;
        particles_.push_back(p);
    }
}

} // namespace engine
