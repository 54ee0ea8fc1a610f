#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/anim/AnimatorState.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {

// Which clock moves an animator: scaled game time, or real time (menus that run while the
// game is paused at time scale 0).
enum class AnimatorUpdateMode { Normal, UnscaledTime };

// Plays clips on its object and its descendants by state name. A disabled animator does not
// advance and leaves the pose where it was. Events of the playing state are sent to the
// components of this object, each once per pass of the clip, however large the step.
class Animator : public Component {
    DERBY_COMPONENT(Animator)
public:
    AnimatorUpdateMode updateMode = AnimatorUpdateMode::Normal;
    // Played at start when nothing was played before.
    std::string defaultState;

    // The state loops as its clip does unless told. A second state of a name, a clip that is
    // missing or a negative speed is refused with a warning.
    bool addState(const std::string& name, std::shared_ptr<const AnimationClip> clip, float speed = 1);
    bool addState(const std::string& name, std::shared_ptr<const AnimationClip> clip, float speed, bool loop);
    bool hasState(const std::string& name) const;

    // Starts the state from its beginning; an unknown name is refused with a warning and what
    // was playing goes on.
    bool play(const std::string& stateName);
    // Starts the state from its beginning and blends from the pose of the outgoing state (or,
    // during another fade, from the pose of the moment) over `seconds` of this animator's clock.
    bool crossFade(const std::string& stateName, float seconds);

    // Empty while nothing plays.
    const std::string& currentStateName() const;
    // Clip time over clip length; a looping state counts its passes in the whole part.
    float normalizedTime() const;
    bool inTransition() const { return fading_; }

    // Moves the playing state on by `seconds` of this animator's clock (the speed applies),
    // poses the objects and sends the events passed. update() calls it.
    void step(float seconds);

    void awake() override;
    void start() override;
    void update() override;

private:
    // A step never fires a looping clip's events for more passes than this; a longer step
    // (a stall of many seconds on a short loop) fires those of the last passes only.
    static constexpr int kMaxPassesPerStep = 100;

    struct Playing {
        int state = -1;
        double time = 0;
        bool fresh = true;            // the first step also takes events at time 0
        std::vector<int> skipAtStart; // start events that already fired this frame
    };
    // One animated property of one object in the pose being played.
    struct Channel {
        std::string path;
        AnimatedProperty property;
        Ref<GameObject> target;
        int inTrack = -1;
        int outTrack = -1;
        std::array<float, 4> snapshot{}; // its value when the fade began
    };
    struct DueEvent {
        int index;
        bool atStart;
    };

    int findState(const std::string& name) const;
    Playing begin(int state) const;
    void bindChannels(const AnimationClip& clip, bool incoming);
    GameObject* resolve(Channel& ch, const AnimationClip& clip);
    std::vector<DueEvent> dueEvents(const AnimatorState& st, double lo, double hi, bool inclusive,
                                    const std::vector<int>& skip) const;
    double clipTime(const Playing& p) const;
    void applyPose(float weight);
    void fire(const AnimationEvent& e);

    std::vector<AnimatorState> states_;
    Playing cur_;
    Playing from_;
    bool fading_ = false;
    bool fromSnapshot_ = false;
    float fadeElapsed_ = 0;
    float fadeDuration_ = 0;
    std::vector<Channel> channels_;
    uint64_t generation_ = 0;
    // The start events fired in the frame of the last step, so a restart in that same frame
    // does not fire them again.
    int64_t firedFrame_ = -1;
    const AnimationClip* firedClip_ = nullptr;
    std::vector<int> firedAtStart_;
    std::set<std::string> warnedPaths_;
    std::set<std::string> warnedOperations_;
};

} // namespace engine
