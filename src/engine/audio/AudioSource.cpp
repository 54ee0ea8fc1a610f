/*
 * Keeps the playback state of one source: a main clip with its position, and a list of one-shots
 * with theirs. play() and playOneShot() set that state and report the request to the backend; no
 * sound is made here. advance() then moves the positions each frame and drops what has ended, and
 * the AudioSystem reads the result to build its voices. A single paused_ flag holds the clip and
 * the one-shots alike.
 */
#include "engine/audio/AudioSource.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioSystem.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"

namespace engine {

void AudioSource::play() {
    paused_ = false;
    if (!clip) {
        playing_ = false;
        playingClip_.reset();
        return;
    }
    playing_ = true;
    // Remembered so that clipPlaying() turns false as soon as another clip is assigned to the
    // public field.
    playingClip_ = clip;
    time_ = 0;
    report(*clip, volume, loop);
}

void AudioSource::stop() {
    playing_ = false;
    paused_ = false;
    playingClip_.reset();
    oneShots_.clear();
    time_ = 0;
}

void AudioSource::pause() {
    if (isPlaying()) paused_ = true;
}

void AudioSource::unPause() { paused_ = false; }

void AudioSource::playOneShot(std::shared_ptr<AudioClip> c, float volumeScale) {
    if (!c) {
        Log::warning("AudioSource on '" + gameObject().name() + "': playOneShot without a clip");
        return;
    }
    paused_ = false;
    // Reported before the push below, which moves c away.
    report(*c, volume * volumeScale, false);
    oneShots_.push_back({std::move(c), 0.0, volumeScale});
}

bool AudioSource::isPlaying() const { return !paused_ && (clipPlaying() || !oneShots_.empty()); }

void AudioSource::setTime(float seconds) {
    double len = clip ? clip->length() : 0.0;
    time_ = std::clamp(static_cast<double>(seconds), 0.0, len);
}

float AudioSource::distanceGain(float distance) const {
    // The floor keeps the logarithmic division away from 0 / 0 when minDistance and distance are
    // both 0. With minDistance 1 and maxDistance 5, distance 4 gives 0.25 on either rolloff.
    float lo = std::max(minDistance, 1e-4f);
    float hi = std::max(maxDistance, lo);
    if (rolloff == AudioRolloff::Linear) {
        if (hi <= lo) return distance <= lo ? 1.0f : 0.0f;
        return std::clamp((hi - distance) / (hi - lo), 0.0f, 1.0f);
    }
    return lo / std::clamp(distance, lo, hi);
}

void AudioSource::onEnable() {
    if (playOnAwake && clip) play();
}

void AudioSource::onDisable() { stop(); }

void AudioSource::advance(double realSeconds) {
    if (paused_) return;
    double step = realSeconds * std::max(pitch, 0.0f);
    if (playing_) {
        // The clip was swapped or cleared since play(), so its position means nothing for the new
        // one.
        if (!clipPlaying()) {
            playing_ = false;
            playingClip_.reset();
            time_ = 0;
        } else {
            time_ += step;
            double len = clip->length();
            if (time_ >= len) {
                if (loop && len > 0) {
                    // The overshoot is kept so loops stay in time: 2.2 s into a 2 s clip becomes
                    // 0.2. A clip of length 0 ends instead, as fmod needs a divisor.
                    time_ = std::fmod(time_, len);
                } else {
                    playing_ = false;
                    playingClip_.reset();
                    time_ = 0;
                }
            }
        }
    }
    for (OneShot& s : oneShots_) s.position += step;
    std::erase_if(oneShots_, [](const OneShot& s) { return s.position >= s.clip->length(); });
}

void AudioSource::report(const AudioClip& c, float vol, bool looped) const {
    Runtime* rt = Runtime::current();
    AudioSystem* sys = rt ? rt->getSystem<AudioSystem>() : nullptr;
    if (!sys) return;
    sys->backend().played({c.name(), gameObject().name(), vol, pitch, looped, Time::time(), Time::realtime()});
}

} // namespace engine
