/*
 * Plays a rocket's two clips through the one AudioSource on its own object, which playOwn looks up
 * at each play. createOn prepares such an object with generated clips.
 */
#include "game/audio/RocketSound.h"

#include "engine/audio/AudioSource.h"
#include "engine/audio/ClipSynth.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

using engine::AudioSource;
using engine::ClipSynth;

RocketSound::RocketSound() {
    expose("RocketLaunchSoundPlay", [this](const engine::Args&) { RocketLaunchSoundPlay(); });
    expose("RocketBlastSoundPlay", [this](const engine::Args&) { RocketBlastSoundPlay(); });
}

void RocketSound::RocketLaunchSoundPlay() { playOwn(RocketLaunchSound); }
void RocketSound::RocketBlastSoundPlay() { playOwn(RocketBlastSound); }

void RocketSound::playOwn(const std::shared_ptr<engine::AudioClip>& c) {
    AudioSource* src = getComponent<AudioSource>();
    if (!src) {
        // The flag belongs to this component, so each rocket without a source warns once, however
        // often it is asked to play.
        if (!warned_) engine::Log::warning("RocketSound on '" + gameObject().name() + "': no AudioSource");
        warned_ = true;
        return;
    }
    // Both sounds share this source, so the blast takes the launch clip's place on it.
    src->clip = c;
    src->play();
}

RocketSound& RocketSound::createOn(engine::GameObject& obj) {
    // A source already on the object keeps its own blend and distances.
    if (!obj.getComponent<AudioSource>()) {
        auto& src = obj.addComponent<AudioSource>();
        src.spatialBlend = 1;
        src.minDistance = 5;
        src.maxDistance = 150;
    }
    auto& r = obj.addComponent<RocketSound>();
    r.RocketLaunchSound = ClipSynth::sweep("RocketLaunchSound", 180, 720, 0.6f, ClipSynth::Wave::Saw, {}, 0.35f);
    r.RocketBlastSound = ClipSynth::noiseBurst("RocketBlastSound", 1.0f, 101, {0.001f, 0.3f, 0.4f, 0.5f}, 0.8f);
    return r;
}
