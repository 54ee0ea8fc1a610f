#include "game/audio/VehicleSounds.h"

#include <algorithm>
#include <cmath>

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

void VehicleSounds::fillDefaultClips(VehicleSounds& s) {
    using W = ClipSynth::Wave;
    const ClipSynth::Envelope flat{0, 0, 1, 0}; // whole-cycle loops: no clicks at the seam
    static const auto engine = ClipSynth::chord("engineLoop", {55, 110, 165}, 1.0f, W::Saw, flat, 0.22f);
    static const auto skid = ClipSynth::noiseBurst("skidLoop", 0.5f, 31, flat, 0.25f);
    static const auto crash = ClipSynth::noiseBurst("crash", 0.6f, 41, {0.002f, 0.15f, 0.35f, 0.3f}, 0.8f);
    static const auto spark = ClipSynth::sweep("sparkScrape", 3200, 1200, 0.3f, W::Square, {}, 0.15f);
    static const auto boom = ClipSynth::noiseBurst("explosion", 1.6f, 53, {0.005f, 0.4f, 0.45f, 0.9f}, 0.9f);
    if (!s.engineClip) s.engineClip = engine;
    if (!s.skidClip) s.skidClip = skid;
    if (!s.crashClip) s.crashClip = crash;
    if (!s.sparkClip) s.sparkClip = spark;
    if (!s.explosionClip) s.explosionClip = boom;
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
    if (!skidSource) skidSource = makeSource("SkidSound", true);
    if (!effectSource) effectSource = makeSource("CrashSound", false);
    for (auto* w : gameObject().getComponentsInChildren<engine::WheelCollider>(true)) wheels_.emplace_back(w);
    engineSource->clip = engineClip;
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
    if (AudioSource* e = engineSource.get(); e && !exploded_) {
        e->volume = engineVolume_;
        e->play();
    }
}

void VehicleSounds::onEnable() {
    if (!started() || exploded_) return;
    if (AudioSource* e = engineSource.get(); e && !e->isPlaying()) e->play();
}

void VehicleSounds::onDisable() {
    if (AudioSource* e = engineSource.get()) e->stop();
    if (AudioSource* s = skidSource.get()) s->stop();
}

VehicleController* VehicleSounds::controller() const { return gameObject().getComponent<VehicleController>(); }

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

void VehicleSounds::update() {
    if (exploded_) return;
    // Real time: a slow-motion moment should not make the engine lag behind the throttle.
    float k = 1 - std::exp(-volumeResponse * engine::Time::unscaledDeltaTime());
    engineVolume_ += (targetEngineVolume() - engineVolume_) * k;
    if (AudioSource* e = engineSource.get()) {
        e->volume = engineVolume_;
        if (VehicleController* vc = controller()) e->pitch = vc->engineSoundPitch();
    }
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

void VehicleSounds::playCrash(float impactSpeed) {
    AudioSource* fx = effectSource.get();
    if (!fx || soundOff() || exploded_) return;
    float v = std::clamp(impactSpeed / std::max(crashFullImpact, 1e-3f), 0.25f, 1.0f);
    if (crashClip) fx->playOneShot(crashClip, v);
    if (sparkClip) fx->playOneShot(sparkClip, v * 0.6f);
}

void VehicleSounds::playExplosion() {
    if (exploded_) return;
    exploded_ = true;
    if (AudioSource* e = engineSource.get()) e->stop();
    if (AudioSource* s = skidSource.get()) s->stop();
    if (AudioSource* fx = effectSource.get(); fx && explosionClip && !soundOff()) fx->playOneShot(explosionClip, 1);
}
