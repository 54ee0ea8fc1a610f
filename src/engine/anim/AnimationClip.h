#pragma once
#include <string>
#include <vector>

#include "engine/anim/AnimationEvent.h"
#include "engine/anim/AnimationTrack.h"

namespace engine {

// A named timeline of tracks and events. A looping clip wraps at its length; one that does
// not loop holds its last frame.
class AnimationClip {
public:
    // Shorter clips than this are made this long, so a loop always moves on.
    static constexpr float kMinLength = 1.0f / 1000.0f;

    AnimationClip(std::string name, float length, bool loop = false);

    const std::string& name() const { return name_; }
    float length() const { return length_; }
    bool loop() const { return loop_; }

    AnimationTrack& track(const std::string& path, AnimatedProperty property);
    // Events are kept in time order; events at one time keep the order they were added in.
    AnimationClip& event(float time, std::string operation, std::string argument = "");

    const std::vector<AnimationTrack>& tracks() const { return tracks_; }
    const std::vector<AnimationEvent>& events() const { return events_; }

private:
    std::string name_;
    float length_;
    bool loop_;
    std::vector<AnimationTrack> tracks_;
    std::vector<AnimationEvent> events_;
};

} // namespace engine
