/*
 * Drives the sources once a frame and turns them into mixer voices. lateFrame() first advances
 * each source by unscaled time, then setVoices() finds the listener, works out gains and replaces
 * the mixer's list. The positions kept by the sources therefore override those the mixer reached
 * by itself. With a backend that discards output, the voices are only marked stale, and mixer()
 * rebuilds them when someone asks.
 */
#include "engine/audio/AudioSystem.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/SilentBackend.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"

namespace engine {

AudioSystem::AudioSystem() : AudioSystem(std::make_unique<SilentBackend>()) {}

AudioSystem::AudioSystem(std::unique_ptr<AudioBackend> backend) : backend_(std::move(backend)) {
    if (!backend_) backend_ = std::make_unique<SilentBackend>();
    backend_->attach(mixer_);
}

AudioSystem::~AudioSystem() = default;

SilentBackend* AudioSystem::silentBackend() { return dynamic_cast<SilentBackend*>(backend_.get()); }

void AudioSystem::gains(const AudioSource& source, const Vector3& listenerPos, const Vector3& listenerRight,
                        float volumeScale, float& left, float& right) {
    float blend = std::clamp(source.spatialBlend, 0.0f, 1.0f);
    float g = std::max(source.volume, 0.0f) * volumeScale;
    float pan = 0;
    if (blend > 0) {
        Vector3 rel = source.transform().position() - listenerPos;
        float d = rel.magnitude();
        // Blends between full gain and the rolloff's: a distance gain of 0.2 at blend 0.5 gives 1
        // - 0.8 * 0.5 = 0.6.
        g *= 1.0f + (source.distanceGain(d) - 1.0f) * blend;
        // At the listener's own position there is no direction to divide out, so the pan stays
        // centred.
        if (d > 1e-4f) pan = std::clamp(Vector3::dot(rel / d, listenerRight.normalized()), -1.0f, 1.0f) * blend;
    }
    if (pan == 0) {
        left = right = g;
        return;
    }
    // Equal-power pan, raised so the centre keeps full gain on both sides.
    float angle = (pan + 1.0f) * static_cast<float>(std::numbers::pi) / 4.0f;
    // The clamp holds the nearer side at full gain while the other falls: pan 0 gives 1 and 1, pan
    // 0.5 about 0.54 left and 1 right, pan 1 gives 0 and 1.
    left = g * std::clamp(std::numbers::sqrt2_v<float> * std::cos(angle), 0.0f, 1.0f);
    right = g * std::clamp(std::numbers::sqrt2_v<float> * std::sin(angle), 0.0f, 1.0f);
}

void AudioSystem::lateFrame(float) {
    double real = Time::unscaledDeltaTime();
    for (AudioSource* s : Runtime::get().findObjectsOfType<AudioSource>()) s->advance(real);
    if (backend_->discardsOutput()) {
        voicesStale_ = true;
        return;
    }
    setVoices();
}

AudioMixer& AudioSystem::mixer() {
    // Rebuilds at most once per frame, since setVoices() clears the flag.
    if (voicesStale_) setVoices();
    return mixer_;
}

void AudioSystem::setVoices() {
    voicesStale_ = false;
    Runtime& rt = Runtime::get();
    Vector3 at = Vector3::zero(), rightAxis = Vector3::right();
    for (AudioListener* l : rt.findObjectsOfType<AudioListener>())
        if (l->isActiveAndEnabled()) {
            at = l->transform().position();
            rightAxis = l->transform().right();
            break;
        }

    std::vector<AudioMixer::Voice> voices;
    for (AudioSource* s : rt.findObjectsOfType<AudioSource>()) {
        if (!s->isPlaying()) continue;
        AudioMixer::Voice v;
        v.pitch = std::max(s->pitch, 0.0f);
        const float heard = masterVolume_ * (s->music ? musicVolume_ : effectsVolume_);
        // Tested apart from isPlaying(), which is also true when only one-shots sound.
        if (s->clipPlaying()) {
            v.clip = s->clip;
            v.position = s->time_;
            v.loop = s->loop;
            gains(*s, at, rightAxis, heard, v.gainLeft, v.gainRight);
            voices.push_back(v);
        }
        for (const auto& shot : s->oneShots_) {
            // The same v is reused, so one-shots take the source's pitch set above; clip,
            // position, loop and gains are overwritten for each.
            v.clip = shot.clip;
            v.position = shot.position;
            v.loop = false;
            gains(*s, at, rightAxis, shot.volumeScale * heard, v.gainLeft, v.gainRight);
            voices.push_back(v);
        }
    }
    // Clips made from a recipe are made here, on the main thread, not in the device's callback.
    for (const AudioMixer::Voice& v : voices) (void)v.clip->samples();
    mixer_.setVoices(std::move(voices));
}

void AudioSystem::sceneUnloading() {
    // Without this, a later mixer() call could refill the list just cleared from whatever sources
    // are still found; now it stays empty until the next lateFrame().
    voicesStale_ = false;
    mixer_.clear();
}

} // namespace engine
