#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/RandomStream.h"
#include "engine/core/Vector3.h"
#include "engine/ui/Color.h"

namespace engine {

// Simple CPU particles, emitted from the object's position while it is active and enabled,
// drawn as camera-facing quads. Stepped by the RenderSystem, so headless runs pay nothing.
class ParticleSystem : public Component {
    DERBY_COMPONENT(ParticleSystem)
public:
    enum class Preset { Smoke, Sparks, Explosion, Dust, Flash, Fireball, Tracer };
    struct Particle {
        Vector3 position, velocity;
        float age = 0, life = 1, size = 1;
        // Non-zero: drawn as a streak from position to position + stretch, `size` wide.
        Vector3 stretch;
    };

    float rate = 20;           // per second while emitting
    float lifetime = 2;        // seconds, +-30 %
    float startSize = 0.6f, endSize = 1.8f;
    float speed = 1;           // initial speed, random direction in a cone around `direction`
    float spread = 0.5f;       // 0 straight along direction, 1 any direction
    Vector3 direction{0, 1, 0};
    Vector3 gravity{0, 0.5f, 0};
    float drag = 0.5f;         // fraction of velocity lost per second
    Color startColor{0.35f, 0.35f, 0.35f, 0.7f};
    Color endColor{0.2f, 0.2f, 0.2f, 0};
    int maxParticles = 256;
    int burst = 0;             // emitted at once on the next step, then reset (also when not emitting)
    bool emitting = true;      // the steady stream at `rate`
    // Light adds to what lies behind (flashes, fire, tracers) instead of covering it.
    bool additive = false;

    void applyPreset(Preset p);
    static bool presetByName(const std::string& name, Preset& out);
    // One streak from `from` to `to` that lives `life` seconds, whether or not the system
    // emits; it does not move (tracers).
    void emitStreak(const Vector3& from, const Vector3& to, float life);

    // Ages, moves and emits; called once per drawn frame.
    void step(float dt);
    const std::vector<Particle>& particles() const { return particles_; }
    Color colorAt(const Particle& p) const;
    void clear() { particles_.clear(); }

private:
    float random01();
    std::vector<Particle> particles_;
    float carry_ = 1; // a starting system shows its first particle at once
    // Own generator: drawing must never move the game's seeded random sequence.
    RandomStream rng_;
};

} // namespace engine
