/*
 * Plays one state at a time and, during a cross-fade, mixes it with the pose it leaves. play and
 * crossFade rebuild channels_, the merged list of path and property pairs with their track
 * numbers, and raise generation_. step then advances the clocks, writes the pose and only after
 * that sends the events passed. Event handlers may add states or start another one, so step holds
 * its own pointer to the clip and compares generation_ after each event.
 */
#include "engine/anim/Animator.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

namespace engine {

namespace {

using Values = std::array<float, 4>;

Values readProperty(GameObject& o, AnimatedProperty p) {
    Transform& t = o.transform();
    switch (p) {
    case AnimatedProperty::Position: {
        Vector3 v = t.localPosition();
        return {v.x, v.y, v.z, 0};
    }
    case AnimatedProperty::Rotation: {
        Quaternion q = t.localRotation();
        return {q.x, q.y, q.z, q.w};
    }
    case AnimatedProperty::EulerAngles: {
        Vector3 v = t.localEulerAngles();
        return {v.x, v.y, v.z, 0};
    }
    case AnimatedProperty::Scale: {
        Vector3 v = t.localScale();
        return {v.x, v.y, v.z, 0};
    }
    case AnimatedProperty::Color: {
        Color c = Color::white();
        // Reading prefers the Image's colour; writing sets both the Image and the Text.
        if (auto* image = o.getComponent<Image>()) c = image->color;
        else if (auto* text = o.getComponent<Text>()) c = text->color;
        return {c.r, c.g, c.b, c.a};
    }
    case AnimatedProperty::FillAmount: {
        auto* image = o.getComponent<Image>();
        // An object without an Image reads as full, and a write to it is ignored.
        return {image ? image->fillAmount : 1.0f, 0, 0, 0};
    }
    case AnimatedProperty::Active: return {o.activeSelf() ? 1.0f : 0.0f, 0, 0, 0};
    }
    return {};
}

void writeProperty(GameObject& o, AnimatedProperty p, const Values& v) {
    Transform& t = o.transform();
    switch (p) {
    case AnimatedProperty::Position: t.setLocalPosition({v[0], v[1], v[2]}); break;
    case AnimatedProperty::Rotation: t.setLocalRotation({v[0], v[1], v[2], v[3]}); break;
    case AnimatedProperty::EulerAngles: t.setLocalEulerAngles({v[0], v[1], v[2]}); break;
    case AnimatedProperty::Scale: t.setLocalScale({v[0], v[1], v[2]}); break;
    case AnimatedProperty::Color: {
        Color c{v[0], v[1], v[2], v[3]};
        if (auto* image = o.getComponent<Image>()) image->color = c;
        if (auto* text = o.getComponent<Text>()) text->color = c;
        break;
    }
    case AnimatedProperty::FillAmount:
        if (auto* image = o.getComponent<Image>()) image->fillAmount = std::clamp(v[0], 0.0f, 1.0f);
        break;
    case AnimatedProperty::Active: {
        bool on = v[0] >= 0.5f;
        // setActive is called only on a change, not at every step.
        if (o.activeSelf() != on) o.setActive(on);
        break;
    }
    }
}

} // namespace

bool Animator::addState(const std::string& name, std::shared_ptr<const AnimationClip> clip, float speed) {
    // Read before the move below empties clip. A null clip gives false here and is refused by the
    // other overload.
    bool loop = clip && clip->loop();
    return addState(name, std::move(clip), speed, loop);
}

// A refused state leaves the list unchanged, so each stored state has a unique name, a clip and a
// finite speed of 0 or more. The stepping code relies on this and does not check again.
bool Animator::addState(const std::string& name, std::shared_ptr<const AnimationClip> clip, float speed, bool loop) {
    std::string where = "Animator on '" + gameObject().path() + "': state '" + name + "'";
    if (findState(name) >= 0) {
        Log::warning(where + " already exists; the second is ignored");
        return false;
    }
    if (!clip) {
        Log::warning(where + " has no clip; ignored");
        return false;
    }
    // Written as a negation so that NaN, which fails every comparison, is refused too.
    if (!(speed >= 0) || !std::isfinite(speed)) {
        Log::warning(where + " has a speed that is not a number of 0 or more; ignored");
        return false;
    }
    states_.push_back(AnimatorState{name, std::move(clip), speed, loop});
    return true;
}

bool Animator::hasState(const std::string& name) const { return findState(name) >= 0; }

// Gives an index and not a pointer, because adding a state may move the vector; -1 means no such
// state.
int Animator::findState(const std::string& name) const {
    for (size_t i = 0; i < states_.size(); ++i)
        if (states_[i].name == name) return static_cast<int>(i);
    return -1;
}

// If this clip already sent events in the current frame, the start events among them are noted to
// be skipped. Otherwise an event at time 0 whose handler replays its own state would fire again on
// the next step and restart the clip forever.
Animator::Playing Animator::begin(int state) const {
    Playing p;
    p.state = state;
    if (firedFrame_ == Time::currentFrame() && firedClip_ == states_[state].clip.get()) p.skipAtStart = firedAtStart_;
    return p;
}

// Restarts the state even when it is already playing, and drops a fade in progress. An unknown
// name changes nothing.
bool Animator::play(const std::string& stateName) {
    int idx = findState(stateName);
    if (idx < 0) {
        Log::warning("Animator on '" + gameObject().path() + "': no state '" + stateName + "' to play");
        return false;
    }
    cur_ = begin(idx);
    fading_ = false;
    channels_.clear();
    bindChannels(*states_[idx].clip, true);
    ++generation_;
    return true;
}

bool Animator::crossFade(const std::string& stateName, float seconds) {
    int idx = findState(stateName);
    if (idx < 0) {
        Log::warning("Animator on '" + gameObject().path() + "': no state '" + stateName + "' to cross-fade to");
        return false;
    }
    // With no usable duration, NaN included, or nothing playing to fade from, this is a plain
    // play.
    if (!(seconds > 0) || !std::isfinite(seconds) || cur_.state < 0) return play(stateName);

    fromSnapshot_ = fading_; // a fade over a fade starts from the pose of the moment
    if (!fading_) from_ = cur_;
    channels_.clear();
    bindChannels(*states_[idx].clip, true);
    if (!fromSnapshot_) bindChannels(*states_[from_.state].clip, false);
    // The snapshot stands in for whichever side has no track on a channel, and for the whole
    // outgoing side when one fade interrupts another. It is read now, before the next step
    // overwrites the pose.
    for (Channel& ch : channels_)
        if (GameObject* t = resolve(ch, *states_[idx].clip)) ch.snapshot = readProperty(*t, ch.property);
    cur_ = begin(idx);
    fading_ = true;
    fadeElapsed_ = 0;
    fadeDuration_ = seconds;
    ++generation_;
    return true;
}

// A pair that both clips drive shares one channel; -1 marks a side without a track. If the old
// clip drives position and colour and the new one only position, the colour channel keeps inTrack
// at -1 and fades to its snapshot.
void Animator::bindChannels(const AnimationClip& clip, bool incoming) {
    const auto& tracks = clip.tracks();
    for (size_t i = 0; i < tracks.size(); ++i) {
        auto it = std::find_if(channels_.begin(), channels_.end(), [&](const Channel& c) {
            return c.path == tracks[i].path() && c.property == tracks[i].property();
        });
        if (it == channels_.end()) {
            channels_.push_back(Channel{tracks[i].path(), tracks[i].property(), {}, -1, -1, {}});
            // push_back may have moved the vector, so the iterator is taken anew.
            it = channels_.end() - 1;
        }
        (incoming ? it->inTrack : it->outTrack) = static_cast<int>(i);
    }
}

// The target is remembered after the first search. A path not found is searched again on each
// step, so an object added later is picked up, while the warning comes once per path.
GameObject* Animator::resolve(Channel& ch, const AnimationClip& clip) {
    if (GameObject* o = ch.target.get()) return o;
    GameObject* found = nullptr;
    if (ch.path.empty()) found = &gameObject();
    else if (Transform* t = transform().find(ch.path)) found = &t->gameObject();
    if (found) ch.target = found;
    else if (warnedPaths_.insert(ch.path).second)
        Log::warning("Animator on '" + gameObject().path() + "': clip '" + clip.name() + "' animates '" + ch.path +
                     "', which is not there; its tracks are skipped");
    return found;
}

const std::string& Animator::currentStateName() const {
    // A static empty string, so that the returned reference stays valid when nothing plays.
    static const std::string none;
    return cur_.state < 0 ? none : states_[cur_.state].name;
}

// A looping state's stored time is not wrapped, which lets dueEvents count passes; the wrap
// happens here. At 2.5 s a looping clip of 1 s is sampled at 0.5, one that does not loop at 1.
double Animator::clipTime(const Playing& p) const {
    const AnimatorState& st = states_[p.state];
    double length = st.clip->length();
    return st.loop ? std::fmod(p.time, length) : std::min(p.time, length);
}

// Counts passes for a looping state: 2.5 s on a clip of 1 s gives 2.5. Without looping it stops at
// 1.
float Animator::normalizedTime() const {
    if (cur_.state < 0) return 0;
    const AnimatorState& st = states_[cur_.state];
    double length = st.clip->length();
    return static_cast<float>((st.loop ? cur_.time : std::min(cur_.time, length)) / length);
}

// Collects the events after `lo` and up to `hi`, in time order. On a looping clip of 1 s, an event
// at 0.25 with lo 0.9 and hi 2.3 is due twice, at 1.25 and 2.25. `inclusive` also admits an event
// exactly at `lo`, needed on a state's first step.
std::vector<Animator::DueEvent> Animator::dueEvents(const AnimatorState& st, double lo, double hi, bool inclusive,
                                                    const std::vector<int>& skip) const {
    std::vector<DueEvent> due;
    const auto& events = st.clip->events();
    if (events.empty()) return due;
    double length = st.clip->length();
    int64_t firstPass = 0, lastPass = 0;
    if (st.loop) {
        // One pass early: lo / length may round up to the next pass while lo is still short of it.
        firstPass = std::max<int64_t>(0, static_cast<int64_t>(std::floor(lo / length)) - 1);
        lastPass = static_cast<int64_t>(std::floor(hi / length));
        // After a very long step only the latest kMaxPassesPerStep passes are looked at, which
        // bounds the events sent.
        firstPass = std::max(firstPass, lastPass - kMaxPassesPerStep + 1);
    } else {
        hi = std::min(hi, length);
    }
    for (int64_t pass = firstPass; pass <= lastPass; ++pass) {
        for (size_t i = 0; i < events.size(); ++i) {
            double at = static_cast<double>(pass) * length + events[i].time;
            bool afterLo = at > lo || (inclusive && at >= lo);
            if (!afterLo || at > hi) continue;
            // Only the first pass counts as the start, so `skip` does not silence the same event
            // on later loops.
            bool atStart = pass == 0 && events[i].time <= 0;
            if (atStart && std::find(skip.begin(), skip.end(), static_cast<int>(i)) != skip.end()) continue;
            due.push_back({static_cast<int>(i), atStart});
        }
    }
    return due;
}

void Animator::step(float seconds) {
    if (cur_.state < 0) return;
    // A bad or zero step still writes the pose; it just moves no time.
    if (!(seconds > 0) || !std::isfinite(seconds)) seconds = 0;
    const AnimatorState& st = states_[cur_.state];
    double lo = cur_.time;
    double hi = lo + static_cast<double>(seconds) * st.speed;
    // Once the clip is held at its end, lo equals hi, so its last events are not sent again.
    if (!st.loop) hi = std::min(hi, static_cast<double>(st.clip->length()));
    auto due = dueEvents(st, lo, hi, cur_.fresh, cur_.skipAtStart);
    cur_.time = hi;
    cur_.fresh = false;
    cur_.skipAtStart.clear();

    float weight = 1;
    if (fading_) {
        if (!fromSnapshot_) {
            const AnimatorState& out = states_[from_.state];
            // The outgoing clip keeps moving while it fades, but its events are not sent.
            from_.time += static_cast<double>(seconds) * out.speed;
            if (!out.loop) from_.time = std::min(from_.time, static_cast<double>(out.clip->length()));
        }
        fadeElapsed_ += seconds;
        // With 0.1 s elapsed of a 0.25 s fade the weight is 0.4.
        weight = std::min(1.0f, fadeElapsed_ / fadeDuration_);
    }
    applyPose(weight);
    if (fading_ && weight >= 1) {
        fading_ = false;
        // Channels that only the old clip drove are dropped after the pose at full weight is
        // written, so they rest on their snapshots.
        std::erase_if(channels_, [](const Channel& c) { return c.inTrack < 0; });
    }

    int64_t frame = Time::currentFrame();
    // The list of start events sent belongs to one frame and one clip; begin reads it.
    if (frame != firedFrame_ || firedClip_ != st.clip.get()) {
        firedFrame_ = frame;
        firedClip_ = st.clip.get();
        firedAtStart_.clear();
    }
    auto clip = st.clip; // an event may add states, which moves states_
    uint64_t generation = generation_;
    for (const DueEvent& d : due) {
        // Noted before the handler runs, because the handler may call play, whose begin copies
        // this list.
        if (d.atStart) firedAtStart_.push_back(d.index);
        fire(clip->events()[d.index]);
        // A handler that plays another state (or this one again) ends this pass.
        if (generation != generation_ || gameObject().isPendingDestroy()) break;
    }
}

// Writes each channel once. Outside a fade the value is the incoming track's sample; in a fade it
// is a blend from the outgoing side to the incoming one.
void Animator::applyPose(float weight) {
    const AnimatorState& in = states_[cur_.state];
    double inTime = clipTime(cur_);
    // Null when the fade starts from a snapshot, which makes each channel below use its stored
    // value as the starting side.
    const AnimatorState* out = fading_ && !fromSnapshot_ ? &states_[from_.state] : nullptr;
    double outTime = out ? clipTime(from_) : 0;
    for (Channel& ch : channels_) {
        GameObject* target = resolve(ch, *in.clip);
        if (!target) continue;
        Values v;
        if (!fading_) {
            if (ch.inTrack < 0) continue;
            v = in.clip->tracks()[ch.inTrack].sample(static_cast<float>(inTime));
        } else {
            Values from = out && ch.outTrack >= 0 ? out->clip->tracks()[ch.outTrack].sample(static_cast<float>(outTime))
                                                  : ch.snapshot;
            Values to = ch.inTrack >= 0 ? in.clip->tracks()[ch.inTrack].sample(static_cast<float>(inTime)) : ch.snapshot;
            v = AnimationTrack::blend(ch.property, from, to, weight);
        }
        writeProperty(*target, ch.property, v);
    }
}

void Animator::fire(const AnimationEvent& e) {
    int received = gameObject().sendMessage(e.operation, e.argument.empty() ? Value{} : Value(e.argument));
    // The insert succeeds only the first time, so an operation nobody handles is warned about once
    // and not on every loop.
    if (received == 0 && warnedOperations_.insert(e.operation).second)
        Log::warning("Animator on '" + gameObject().path() + "': no component here has the operation '" +
                     e.operation + "' an animation event calls");
}

void Animator::awake() {
    exposeField("state", [this] { return Value(currentStateName()); });
    exposeField("normalizedTime", [this] { return Value(normalizedTime()); });
    exposeField("inTransition", [this] { return Value(inTransition()); });
    expose("Play", [this](const Args& a) { play(a.empty() ? std::string() : a[0].asString()); });
    expose("CrossFade", [this](const Args& a) {
        // A missing duration defaults to a quarter of a second.
        crossFade(a.empty() ? std::string() : a[0].asString(), a.size() > 1 ? a[1].asFloat() : 0.25f);
    });
}

void Animator::start() {
    // A state already started before this point is not replaced by the default one.
    if (cur_.state < 0 && !defaultState.empty()) play(defaultState);
}

void Animator::update() {
    step(updateMode == AnimatorUpdateMode::UnscaledTime ? Time::unscaledDeltaTime() : Time::deltaTime());
}

} // namespace engine
