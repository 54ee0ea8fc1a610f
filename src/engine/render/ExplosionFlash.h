#pragma once
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/ui/Color.h"

namespace engine {

class GameObject;
class ParticleSystem;

// The bright moment of a blast, on the blast's object: a glowing ball that swells and fades
// in a fraction of a second, a glare of light on top, and a flat shockwave ring that runs out
// along the ground and thins away. It starts over each time its object becomes active and
// hides its pieces when done. Its pieces are child objects made in awake (shared meshes),
// only when something draws (or simulateHeadless is set): headless, only the clock runs.
class ExplosionFlash : public Component {
    DERBY_COMPONENT(ExplosionFlash)
public:
    float flashSeconds = 0.22f;
    float flashRadius = 3.2f;     // metres at its widest
    float ringSeconds = 0.65f;
    float ringRadius = 9.0f;      // metres when it fades out
    bool ringOnGround = true;     // the ring runs at groundHeight, not at the blast's height
    float groundHeight = 0.12f;
    float maxGroundDrop = 4.0f;   // a blast higher above the ground than this rings at its own height
    Color flashColor{1.0f, 0.82f, 0.45f, 0.85f};
    Color ringColor{1.0f, 0.9f, 0.7f, 0.55f};
    bool simulateHeadless = false;

    // The curves, t seconds after the start: radius in metres, opacity 0..1.
    float flashRadiusAt(float t) const;
    float flashOpacityAt(float t) const;
    float ringRadiusAt(float t) const;
    float ringOpacityAt(float t) const;

    float elapsed() const { return t_; }
    bool finished() const { return t_ >= flashSeconds && t_ >= ringSeconds; }
    // Starts it over (onEnable does).
    void restart();
    void advance(float dt);

    void awake() override;
    void onEnable() override;
    void update() override;

    Ref<GameObject> flash, ring;
    Ref<ParticleSystem> glare;

private:
    void apply();
    float t_ = 0;
};

} // namespace engine
