#include "game/audio/VehicleSounds.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/audio/ClipSynth.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/vehicle/VehicleController.h"
#include "engine/vehicle/WheelCollider.h"
#include "game/state/Constant.h"

using engine::AudioClip;
using engine::AudioSource;
using engine::ClipSynth;
using engine::Ref;
using engine::VehicleController;

VehicleSounds::VehicleSounds() {
    expose("PlayExplosion", [this](const engine::Args&) { playExplosion(); });
    exposeField("engineVolume", [this] { return engine::Value(engineVolume_); });
}

namespace {

constexpr int kRate = ClipSynth::kSampleRate;

// A small generator of its own: the clips never touch the match's random sequence.
struct Noise {
    uint32_t state;
    float next() {
        state = state * 1664525u + 1013904223u;
        return static_cast<float>(state >> 8) / static_cast<float>(1u << 23) - 1.0f;
    }
};

void normalise(std::vector<float>& v, float peak) {
    float most = 0;
    for (float x : v) most = std::max(most, std::fabs(x));
    if (most > 0)
        for (float& x : v) x *= peak / most;
}

// Two seconds of an engine at idle revs: a 55 Hz firing note with its overtones (falling off
// as k^-rolloff: steep for a soft, muffled engine, gentle for a harsh one under load), a lumpy
// half-rate note and a roar pulsed by the firing. Every part repeats whole in the loop, so it
// has no seam.
std::shared_ptr<AudioClip> engineLoop(const char* name, float rolloff, float roar, uint32_t seed) {
    const int frames = 2 * kRate;
    return AudioClip::createLazy(name, frames, 1, kRate, [=] {
        std::vector<float> out(static_cast<size_t>(frames));
        Noise n{seed};
        const double f0 = 55.0;
        float lp = 0;
        for (int i = 0; i < frames; ++i) {
            const double t = static_cast<double>(i) / kRate;
            double x = 0.3 * std::sin(2 * 3.14159265358979 * f0 * 0.5 * t);
            for (int k = 1; k <= 16; ++k)
                x += std::pow(static_cast<double>(k), -rolloff) * std::sin(2 * 3.14159265358979 * f0 * k * t + k * 1.7);
            const float pulse = static_cast<float>(std::pow(0.5 + 0.5 * std::sin(2 * 3.14159265358979 * f0 * t), 4));
            lp += 0.25f * (n.next() - lp);
            out[static_cast<size_t>(i)] = static_cast<float>(x) + roar * pulse * lp * 4;
        }
        // Even loudness whatever the overtones: scaled by power, not by peak.
        double power = 0;
        for (float v : out) power += static_cast<double>(v) * v;
        const float rms = static_cast<float>(std::sqrt(power / frames));
        if (rms > 0)
            for (float& v : out) v *= 0.1f / rms;
        float most = 0;
        for (float v : out) most = std::max(most, std::fabs(v));
        if (most > 0.9f)
            for (float& v : out) v *= 0.9f / most;
        return out;
    });
}

// A knock: a low thump and a short muffled burst.
std::shared_ptr<AudioClip> thud() {
    const int frames = kRate * 3 / 10;
    return AudioClip::createLazy("crashThud", frames, 1, kRate, [=] {
        std::vector<float> out(static_cast<size_t>(frames));
        Noise n{77};
        float lp = 0;
        for (int i = 0; i < frames; ++i) {
            const float t = static_cast<float>(i) / kRate;
            lp += 0.08f * (n.next() - lp);
            const float env = std::exp(-t * 18) * std::min(1.0f, t * 800);
            out[static_cast<size_t>(i)] = env * (0.8f * std::sin(2 * 3.14159265f * 70 * t) + 2.5f * lp);
        }
        normalise(out, 0.7f);
        return out;
    });
}

// Bent metal: three crunches close together, ringing panels and falling debris.
std::shared_ptr<AudioClip> heavyCrash() {
    const int frames = kRate * 11 / 10;
    return AudioClip::createLazy("crashHeavy", frames, 1, kRate, [=] {
        std::vector<float> out(static_cast<size_t>(frames));
        Noise n{91};
        float lp = 0;
        const float hits[] = {0, 0.07f, 0.19f};
        const float ring[] = {410, 1130, 1870, 2650};
        for (int i = 0; i < frames; ++i) {
            const float t = static_cast<float>(i) / kRate;
            lp += 0.35f * (n.next() - lp);
            float env = 0;
            for (float h : hits)
                if (t >= h) env += std::exp(-(t - h) * 9) * std::min(1.0f, (t - h) * 1000);
            float metal = 0;
            for (int k = 0; k < 4; ++k) metal += std::sin(2 * 3.14159265f * ring[k] * t) * std::exp(-t * (3.0f + k));
            const float rattle = t > 0.3f ? 0.25f * std::exp(-(t - 0.3f) * 4) * (n.next() > 0.9f ? n.next() : 0) : 0;
            out[static_cast<size_t>(i)] = env * lp * 1.6f + 0.25f * metal * std::exp(-t * 2) + rattle;
        }
        normalise(out, 0.9f);
        return out;
    });
}

} // namespace

void VehicleSounds::fillDefaultClips(VehicleSounds& s) {
    using W = ClipSynth::Wave;
    const ClipSynth::Envelope flat{0, 0, 1, 0}; // whole-cycle loops: no clicks at the seam
    static const auto engineOn = engineLoop("engineLoad", 0.55f, 0.5f, 19);
    static const auto engineOff = engineLoop("engineCoast", 1.5f, 0.12f, 23);
    static const auto skid = ClipSynth::noiseBurst("skidLoop", 0.5f, 31, flat, 0.25f);
    static const auto crash = ClipSynth::noiseBurst("crash", 0.6f, 41, {0.002f, 0.15f, 0.35f, 0.3f}, 0.8f);
    static const auto spark = ClipSynth::sweep("sparkScrape", 3200, 1200, 0.3f, W::Square, {}, 0.15f);
    static const auto boom = ClipSynth::noiseBurst("explosion", 1.6f, 53, {0.005f, 0.4f, 0.45f, 0.9f}, 0.9f);
    static const auto knock = thud();
    static const auto crunch = heavyCrash();
    if (!s.engineClip) s.engineClip = engineOn;
    if (!s.engineOffLoadClip) s.engineOffLoadClip = engineOff;
    if (!s.skidClip) s.skidClip = skid;
    if (!s.crashClip) s.crashClip = crash;
    if (!s.sparkClip) s.sparkClip = spark;
    if (!s.explosionClip) s.explosionClip = boom;
    if (!s.thudClip) s.thudClip = knock;
    if (!s.heavyCrashClip) s.heavyCrashClip = crunch;
}

float VehicleSounds::enginePitch(float minPitch, float maxPitch, int gear, int gears, float revs, float gearShare) {
    // Every gear revs up to the top; a higher gear starts higher, since the engine is still
    // turning fast when the next gear takes over.
    const float g = gears > 1 ? std::clamp(static_cast<float>(gear) / static_cast<float>(gears - 1), 0.0f, 1.0f) : 0.0f;
    const float floor = std::clamp(gearShare, 0.0f, 0.9f) * g;
    const float x = floor + (1 - floor) * std::clamp(revs, 0.0f, 1.0f);
    return minPitch + (maxPitch - minPitch) * x;
}

AudioSource* VehicleSounds::makeSource(const char* name, bool loop) {
    auto& o = engine::GameObject::create(name, &transform());
    o.setLayer(gameObject().layer());
    auto& src = o.addComponent<AudioSource>();
    src.loop = loop;
    src.spatialBlend = 1;
    src.minDistance = minDistance;
    src.maxDistance = maxDistance;
    return &src;
}

void VehicleSounds::awake() {
    fillDefaultClips(*this);
    if (!engineSource) engineSource = makeSource("EngineSound", true);
    if (!engineOffLoadSource) {
        // Beside the other engine loop: the same place, and no new object in the scene.
        auto& src = engineSource->gameObject().addComponent<AudioSource>();
        src.loop = true;
        src.spatialBlend = 1;
        src.minDistance = minDistance;
        src.maxDistance = maxDistance;
        engineOffLoadSource = src;
    }
    if (!skidSource) skidSource = makeSource("SkidSound", true);
    if (!effectSource) effectSource = makeSource("CrashSound", false);
    for (auto* w : gameObject().getComponentsInChildren<engine::WheelCollider>(true)) wheels_.emplace_back(w);
    engineSource->clip = engineClip;
    engineOffLoadSource->clip = engineOffLoadClip;
    skidSource->clip = skidClip;
    if (VehicleController* vc = controller()) {
        // Chain whatever content hooked before, and stay safe if this component goes first.
        auto previous = vc->onCrashSound;
        Ref<VehicleSounds> self(this);
        vc->onCrashSound = [self, previous](float impact) {
            if (previous) previous(impact);
            if (VehicleSounds* s = self.get()) s->playCrash(impact);
        };
    }
}

void VehicleSounds::start() {
    engineVolume_ = targetEngineVolume();
    load_ = throttle();
    applyEngine();
    if (exploded_) return;
    if (AudioSource* e = engineSource.get()) e->play();
    if (AudioSource* e = engineOffLoadSource.get()) e->play();
}

void VehicleSounds::onEnable() {
    if (!started() || exploded_) return;
    if (AudioSource* e = engineSource.get(); e && !e->isPlaying()) e->play();
    if (AudioSource* e = engineOffLoadSource.get(); e && !e->isPlaying()) e->play();
}

void VehicleSounds::onDisable() {
    if (AudioSource* e = engineSource.get()) e->stop();
    if (AudioSource* e = engineOffLoadSource.get()) e->stop();
    if (AudioSource* s = skidSource.get()) s->stop();
}

VehicleController* VehicleSounds::controller() const {
    if (!controller_) controller_ = gameObject().getComponent<VehicleController>();
    return controller_.get();
}

namespace {
// The share of the way to a target covered in dt at `rate` per second (an easing step; close
// to 1 - exp(-rate dt) and far cheaper, called for every car every frame).
float easeStep(float rate, float dt) {
    const float x = std::max(rate * dt, 0.0f);
    return x / (1 + x);
}
} // namespace

bool VehicleSounds::soundOff() const { return Constant::GetSoundStatus(); }

float VehicleSounds::throttle() const {
    VehicleController* vc = controller();
    if (!vc || !vc->canControl || !vc->enabled()) return 0;
    float t = vc->direction < 0 ? vc->brakeInput : vc->gasInput;
    return std::clamp(t, 0.0f, 1.0f);
}

float VehicleSounds::targetEngineVolume() const {
    if (soundOff()) return 0;
    return idleVolume + (fullVolume - idleVolume) * throttle();
}

float VehicleSounds::skidAmount() const {
    VehicleController* vc = controller();
    if (!vc || vc->speed < skidMinSpeed) return 0;
    float most = 0;
    for (const auto& ref : wheels_)
        if (engine::WheelCollider* w = ref.get(); w && w->isGrounded) most = std::max(most, w->skid);
    return most;
}

void VehicleSounds::applyEngine() {
    float target = 1;
    if (VehicleController* vc = controller()) {
        const float lo = vc->minEngineSoundPitch, hi = vc->maxEngineSoundPitch;
        // The controller's pitch is its revs through the present gear.
        const float revs = hi > lo ? (vc->engineSoundPitch() - lo) / (hi - lo) : 0.0f;
        target = enginePitch(lo, hi, vc->direction < 0 ? 0 : vc->currentGear, vc->gearCount, revs, gearPitchShare);
    }
    if (pitch_ < 0) pitch_ = target;
    const float dt = engine::Time::unscaledDeltaTime();
    pitch_ += (target - pitch_) * easeStep(pitchResponse, dt);
    if (AudioSource* e = engineSource.get()) {
        e->volume = engineVolume_ * (0.25f + 0.75f * load_);
        e->pitch = pitch_;
    }
    if (AudioSource* e = engineOffLoadSource.get()) {
        e->volume = engineVolume_ * 0.8f * (1 - load_);
        e->pitch = pitch_;
    }
}

void VehicleSounds::update() {
    if (exploded_) return;
    // Real time: a slow-motion moment should not make the engine lag behind the throttle.
    const float dt = engine::Time::unscaledDeltaTime();
    const float k = easeStep(volumeResponse, dt);
    engineVolume_ += (targetEngineVolume() - engineVolume_) * k;
    // No drive while a gear changes: the engine comes off load for the shift.
    VehicleController* vc = controller();
    const float wantLoad = vc && vc->changingGear ? 0.0f : throttle();
    load_ += (wantLoad - load_) * easeStep(loadResponse, dt);
    applyEngine();
    if (AudioSource* s = skidSource.get()) {
        float skid = skidAmount();
        if (skid > skidThreshold && !soundOff()) {
            s->volume = std::clamp(skid, 0.0f, 1.0f);
            if (!s->isPlaying()) s->play();
        } else if (s->isPlaying()) {
            s->stop();
        }
    }
}

float VehicleSounds::crashVolume(float impactSpeed) const {
    return std::clamp(0.12f + 0.88f * impactSpeed / std::max(crashFullImpact, 1e-3f), 0.12f, 1.0f);
}

const std::shared_ptr<AudioClip>& VehicleSounds::crashClipFor(float impactSpeed) const {
    if (impactSpeed < thudBelow && thudClip) return thudClip;
    if (impactSpeed >= heavyFrom && heavyCrashClip) return heavyCrashClip;
    return crashClip;
}

void VehicleSounds::playCrash(float impactSpeed) {
    AudioSource* fx = effectSource.get();
    if (!fx || soundOff() || exploded_) return;
    const float v = crashVolume(impactSpeed);
    if (const auto& clip = crashClipFor(impactSpeed)) fx->playOneShot(clip, v);
    if (sparkClip) fx->playOneShot(sparkClip, v * 0.6f);
}

void VehicleSounds::playExplosion() {
    if (exploded_) return;
    exploded_ = true;
    if (AudioSource* e = engineSource.get()) e->stop();
    if (AudioSource* e = engineOffLoadSource.get()) e->stop();
    if (AudioSource* s = skidSource.get()) s->stop();
    if (AudioSource* fx = effectSource.get(); fx && explosionClip && !soundOff()) fx->playOneShot(explosionClip, 1);
}
