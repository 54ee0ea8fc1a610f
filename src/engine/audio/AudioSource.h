#pragma once
#include <memory>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/core/Component.h"

namespace engine {

// How a 3D source fades with distance: Logarithmic is minDistance / distance (full inside
// minDistance, constant beyond maxDistance); Linear falls from full at minDistance to
// silent at maxDistance.
enum class AudioRolloff { Logarithmic, Linear };

// Plays clips from its object. Playback advances in unscaled time (a slowed or paused game
// does not slow its sounds), at pitch times real speed, stepped by the AudioSystem each frame.
// Without an AudioSystem the state still answers (play, stop, isPlaying) but time stands
// still and nothing is recorded or heard. Disabling the component or hiding its object stops it.
class AudioSource : public Component {
    DERBY_COMPONENT(AudioSource)
public:
    std::shared_ptr<AudioClip> clip; // assigning another clip stops the one playing
    float volume = 1;
    float pitch = 1; // playback speed; below 0 counts as 0
    bool loop = false;
    bool playOnAwake = false; // plays clip on enable when set
    bool music = false;       // heard at the player's music volume, not the effects'
    float spatialBlend = 0;   // 0 heard the same everywhere .. 1 fully positional
    float minDistance = 1;
    float maxDistance = 500;
    AudioRolloff rolloff = AudioRolloff::Logarithmic;

    // Starts clip from the beginning (also when playing or paused); nothing without a clip.
    void play();
    // Stops the clip and every one-shot; time goes back to 0.
    void stop();
    // Holds the clip and the one-shots where they are until unPause or play.
    void pause();
    void unPause();
    // Plays c once over whatever plays, at volume * volumeScale; leaves clip alone.
    void playOneShot(std::shared_ptr<AudioClip> c, float volumeScale = 1);

    // True while the clip or a one-shot is sounding; false while paused.
    bool isPlaying() const;
    bool isPaused() const { return paused_; }
    // Playback position in the clip, in clip seconds.
    float time() const { return static_cast<float>(time_); }
    void setTime(float seconds);
    int oneShotCount() const { return static_cast<int>(oneShots_.size()); }

    // The rolloff's gain at a distance, before spatialBlend and volume.
    float distanceGain(float distance) const;

    void onEnable() override;
    void onDisable() override;

private:
    friend class AudioSystem;
    struct OneShot {
        std::shared_ptr<AudioClip> clip;
        double position = 0;
        float volumeScale = 1;
    };
    bool clipPlaying() const { return playing_ && clip && clip == playingClip_; }
    void advance(double realSeconds);
    void report(const AudioClip& c, float vol, bool looped) const;

    std::shared_ptr<AudioClip> playingClip_;
    std::vector<OneShot> oneShots_;
    double time_ = 0;
    bool playing_ = false;
    bool paused_ = false;
};

} // namespace engine
