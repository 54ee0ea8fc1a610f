/*
 * Drives the world one frame at a time: starts, fixed steps, updates, routines and scheduled
 * calls, late updates, drawing, then removals and a scene change. Hooks may create, destroy or
 * disable things at nearly every point, so destruction is only marked or queued and carried out by
 * processRemovals, and the loops walk their lists by index. Components pass from objectAttached
 * through awakeAndEnable to runStarts, and the frame loops skip those not yet started. The flags
 * on each component (awoken, enabledCalled, started, destroying) keep its hooks paired and in
 * order.
 */
#include "engine/core/Runtime.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/TimeScaleOwner.h"

namespace engine {

Runtime* Runtime::current_ = nullptr;

namespace detail {
double routineNow() { return Time::time(); }
int64_t routineFrame() { return Time::currentFrame(); }
uint64_t routineFixedCount() { return Runtime::current() ? Runtime::current()->fixedStepCount() : 0; }
} // namespace detail

Runtime::Runtime() {
    Time::reset();
    TimeScaleOwner::clear();
    current_ = this;
}

Runtime::~Runtime() {
    // Tear down like a final scene unload, keeping objects alive until hooks ran.
    for (auto& [id, obj] : objects_) markDestroy(*obj);
    // Runs onDisable and onDestroy while the systems still exist and current_ is still set, so
    // hooks can use both. Routines and systems go only afterwards.
    processRemovals();
    for (auto& s : routines_)
        if (s->top) s->top.destroy();
    routines_.clear();
    objects_.clear();
    systemLookups_.clear();
    systems_.clear();
    // Another Runtime may have become current meanwhile, and its pointer must stay.
    if (current_ == this) current_ = nullptr;
}

Runtime* Runtime::current() { return current_; }

Runtime& Runtime::get() {
    if (!current_) {
        Log::error("No runtime is running");
        std::abort();
    }
    return *current_;
}

// ---------------------------------------------------------------- objects

GameObject& Runtime::createObject(const std::string& name, Transform* parent) {
    // Ids only grow and objects_ is ordered by id, so walking the map gives creation order.
    uint64_t id = nextId_++;
    auto obj = std::unique_ptr<GameObject>(new GameObject(*this, id, name));
    GameObject& ref = *obj;
    objects_.emplace(id, std::move(obj));
    if (parent) {
        ref.transform_.parent_ = parent;
        ref.transform_.moved();
        parent->children_.push_back(&ref.transform_);
        ref.activeInHierarchy_ = parent->gameObject().activeInHierarchy();
    }
    return ref;
}

void Runtime::markDestroy(GameObject& obj) {
    // The flag keeps an object from being queued twice. Its components go on receiving updates
    // until processRemovals runs, since the frame loops do not look at this flag.
    if (obj.pendingDestroy_) return;
    obj.pendingDestroy_ = true;
    pendingDestroyObjects_.push_back(&obj);
}

void Runtime::destroy(GameObject& obj, float delaySeconds) {
    if (delaySeconds > 0) {
        // Held as a Ref because the target may be removed some other way before its time comes.
        // The delay runs on scaled time.
        delayed_.push_back({Ref<GameObject>(obj), {}, Time::time() + delaySeconds});
        return;
    }
    markDestroy(obj);
}

void Runtime::destroy(Component& c, float delaySeconds) {
    if (delaySeconds > 0) {
        delayed_.push_back({{}, Ref<Component>(c), Time::time() + delaySeconds});
        return;
    }
    if (c.destroying_) return;
    // Unlike a marked object, a component falls silent at once: the frame loops and the type
    // searches skip it from here on, and only onDisable and onDestroy may still follow.
    c.destroying_ = true;
    if (c.owner_) c.owner_->lookups_.clear();
    pendingDestroyComponents_.push_back(&c);
}

// The flag goes on the root, since doSceneChange looks only at roots and children share their
// root's fate.
void Runtime::keepAcrossScenes(GameObject& obj) { obj.transform_.root().gameObject().keep_ = true; }

std::vector<GameObject*> Runtime::rootObjects() const {
    std::vector<GameObject*> out;
    for (auto& [id, obj] : objects_)
        if (!obj->transform_.parent_) out.push_back(obj.get());
    return out;
}

// ---------------------------------------------------------------- finding

GameObject* Runtime::findWithTag(const std::string& tag) const {
    auto it = tagIndex_.find(tag);
    if (it == tagIndex_.end()) return nullptr;
    for (GameObject* o : it->second)
        if (o->activeInHierarchy_) return o;
    return nullptr;
}

std::vector<GameObject*> Runtime::findAllWithTag(const std::string& tag) const {
    std::vector<GameObject*> out;
    auto it = tagIndex_.find(tag);
    if (it == tagIndex_.end()) return out;
    for (GameObject* o : it->second)
        if (o->activeInHierarchy_) out.push_back(o);
    return out;
}

GameObject* Runtime::find(std::string_view path, bool includeInactive) const {
    if (path.empty()) return nullptr;
    size_t slash = path.find('/');
    // "Canvas/Panel/Play" splits into first "Canvas" and rest "Panel/Play". If a root named
    // "Canvas" has no such child path, the search moves on to the next root of that name.
    std::string_view first = path.substr(0, slash);
    std::string_view rest = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    for (auto& [id, obj] : objects_) {
        if (obj->transform_.parent_ || obj->name_ != first || obj->pendingDestroy_) continue;
        Transform* t = rest.empty() ? &obj->transform_ : obj->transform_.find(rest);
        if (t && (includeInactive || t->gameObject().activeInHierarchy_)) return &t->gameObject();
    }
    if (slash == std::string_view::npos) {
        // A bare name may be any object's.
        for (auto& [id, obj] : objects_)
            if (obj->name_ == path && !obj->pendingDestroy_ && (includeInactive || obj->activeInHierarchy_))
                return obj.get();
    }
    return nullptr;
}

Component* Runtime::findObjectOfTypeName(std::string_view typeName, bool includeInactive) const {
    // The index is keyed by the exact typeName(), so a component is found only under the name it
    // reports itself.
    auto it = typeIndex_.find(std::string(typeName));
    if (it == typeIndex_.end()) return nullptr;
    for (Component* c : it->second)
        if (c && !c->destroying_ && (includeInactive || c->owner_->activeInHierarchy_)) return c;
    return nullptr;
}

std::vector<Component*> Runtime::findObjectsOfTypeName(std::string_view typeName, bool includeInactive) const {
    std::vector<Component*> out;
    auto it = typeIndex_.find(std::string(typeName));
    if (it == typeIndex_.end()) return out;
    for (Component* c : it->second)
        if (c && !c->destroying_ && (includeInactive || c->owner_->activeInHierarchy_)) out.push_back(c);
    return out;
}

// ---------------------------------------------------------------- components and activation

void Runtime::build(const std::function<void()>& fn) {
    ++building_;
    fn();
    // Only the outermost of nested builds flushes. The list is moved out first because awake hooks
    // may add components; building_ is 0 by then, so those wake at once. Refs skip a component
    // that was freed in the meantime.
    if (--building_ == 0) {
        auto pending = std::move(pendingAwake_);
        pendingAwake_.clear();
        for (auto& r : pending)
            if (Component* c = r.get()) awakeAndEnable(*c);
    }
}

void Runtime::awakeAndEnable(Component& c) {
    if (c.destroying_ || !c.owner_->activeInHierarchy_) return;
    if (!c.awoken_) {
        c.awoken_ = true;
        c.awake();
    }
    // Checked again because awake() may have disabled, deactivated or destroyed the component.
    // enabledCalled_ pairs each onEnable with one onDisable, and it is set before the hook so that
    // a nested call cannot run onEnable twice.
    if (c.enabled_ && !c.enabledCalled_ && c.owner_->activeInHierarchy_ && !c.destroying_) {
        c.enabledCalled_ = true;
        c.onEnable();
    }
    unparkStart(c);
}

// Every way a component becomes able to start (awoken, enabled, its object active) passes
// through awakeAndEnable, which brings a parked one back into the queue at its attach place.
void Runtime::unparkStart(Component& c) {
    if (parkedStart_.empty()) return;
    auto it = parkedStart_.find(&c);
    if (it == parkedStart_.end()) return;
    PendingStart p{it->second, &c};
    parkedStart_.erase(it);
    // The pass in progress has gone by this place: it starts in the next pass, as it would
    // have had it waited in the queue.
    if (inStarts_ && p.seq < startingSeq_) {
        startsBehind_.push_back(p);
        return;
    }
    // Keeps the queue sorted by attach number. If number 7 is starting and 9 is unparked, 9 lands
    // after 7 and before 12, ahead of the loop's index, so the same pass still starts it.
    auto at = std::upper_bound(pendingStart_.begin(), pendingStart_.end(), p.seq,
                               [](uint64_t s, const PendingStart& e) { return s < e.seq; });
    pendingStart_.insert(at, p);
}

void Runtime::objectAttached(GameObject& obj, Component& c, unsigned hooks) {
    all_.push_back(&c);
    if (hooks & GameObject::HookFixedUpdate) fixedList_.push_back(&c);
    if (hooks & GameObject::HookUpdate) updateList_.push_back(&c);
    if (hooks & GameObject::HookLateUpdate) lateList_.push_back(&c);
    if (hooks & GameObject::HookOnGui) guiList_.push_back(&c);
    typeIndex_[c.typeName()].push_back(&c);
    // Queued before awakeAndEnable, whose hooks may attach further components; those then get
    // higher numbers and start later.
    pendingStart_.push_back({nextStartSeq_++, &c});
    if (building_ > 0) pendingAwake_.emplace_back(c);
    else awakeAndEnable(c);
}

void Runtime::componentEnabledChanged(Component& c) {
    // Nothing to call on an inactive object: deactivation has already run onDisable, and
    // awakeAndEnable reads enabled_ when the object comes back. Disabling a component leaves its
    // routines running; deactivating its object stops them.
    if (!c.owner_->activeInHierarchy_ || c.destroying_) return;
    if (c.enabled_) {
        if (building_ > 0 && !c.awoken_) return; // the build's flush will do it
        awakeAndEnable(c);
    } else if (c.enabledCalled_) {
        c.enabledCalled_ = false;
        c.onDisable();
    }
}

void Runtime::activeChanged(GameObject& obj) {
    bool parentActive = !obj.transform_.parent_ || obj.transform_.parent_->gameObject().activeInHierarchy_;
    propagateActive(obj, parentActive);
}

void Runtime::propagateActive(GameObject& obj, bool parentActive) {
    bool now = parentActive && obj.activeSelf_;
    if (now != obj.activeInHierarchy_) {
        obj.activeInHierarchy_ = now;
        // Index-based: a hook may add components.
        for (size_t i = 0; i < obj.components_.size(); ++i) {
            Component& c = *obj.components_[i];
            if (now) {
                if (building_ > 0 && !c.awoken_) {
                    pendingAwake_.emplace_back(c);
                    continue;
                }
                awakeAndEnable(c);
            } else {
                if (c.enabledCalled_) {
                    c.enabledCalled_ = false;
                    c.onDisable();
                }
                // Routines stopped here do not resume when the object becomes active again. Calls
                // scheduled with invoke are left in place and still come due.
                if (c.routineCount_ > 0) stopAllRoutines(c);
            }
        }
    }
    // Passes on the object's state as it is now, not the local value, since a hook above may have
    // switched it again. A child whose own activeSelf_ is false stays inactive under an active
    // parent.
    for (size_t i = 0; i < obj.transform_.children_.size(); ++i)
        propagateActive(obj.transform_.children_[i]->gameObject(), obj.activeInHierarchy_);
}

void Runtime::tagChanged(GameObject& obj, const std::string& oldTag) {
    // Expects obj.tag_ to hold the new tag already. Each tag's list stays sorted by id, so
    // findWithTag answers in creation order: id 5 tagged after 2 and 9 goes between them.
    // "Untagged" is not indexed, so searching for it finds nothing.
    auto byId = [](GameObject* a, GameObject* b) { return a->id() < b->id(); };
    if (oldTag != "Untagged") {
        auto& v = tagIndex_[oldTag];
        auto it = std::lower_bound(v.begin(), v.end(), &obj, byId);
        if (it != v.end() && *it == &obj) v.erase(it);
    }
    if (obj.tag_ != "Untagged") {
        auto& v = tagIndex_[obj.tag_];
        v.insert(std::upper_bound(v.begin(), v.end(), &obj, byId), &obj);
    }
}

// ---------------------------------------------------------------- routines and invokes

RoutineId Runtime::startRoutine(Component& owner, Routine r) {
    // Returns 0 when nothing was started; real ids begin at 1. A refused routine is freed by the
    // destructor of r.
    if (!r.valid()) return 0;
    if (!owner.owner_->activeInHierarchy_ || owner.destroying_) {
        Log::warning("Routine not started: object '" + owner.owner_->name() + "' is inactive");
        return 0;
    }
    auto h = r.release();
    auto state = std::make_unique<RoutineState>();
    state->id = nextRoutineId_++;
    state->owner = &owner;
    state->top = h;
    state->leaf = h;
    // Must be set before the first resume, because the waits inside the routine record themselves
    // through this pointer.
    h.promise().state = state.get();
    RoutineState* s = state.get();
    routines_.push_back(std::move(state));
    ++owner.routineCount_;
    // The body runs up to its first wait before this method returns. While running is set,
    // pruneRoutines and releaseTimers leave the coroutine frame alone, as destroying it would free
    // code still on the stack. The raw pointer s survives growth of routines_, which moves only
    // the unique_ptrs.
    s->running = true;
    s->leaf.resume();
    s->running = false;
    return s->id;
}

void Runtime::stopRoutine(RoutineId id) {
    // Only marks the routine. One that stops itself therefore runs on to its next wait, and its
    // frame is freed by a later prune.
    for (auto& s : routines_)
        if (s->id == id && !s->finished) s->stopped = true;
}

void Runtime::stopAllRoutines(Component& owner) {
    if (owner.routineCount_ == 0) return;
    for (auto& s : routines_)
        if (s->owner == &owner && !s->finished) s->stopped = true;
}

void Runtime::runRoutines(bool fixedPhase) {
    double now = Time::time();
    int64_t frame = Time::currentFrame();
    // Routines started during this pass have already run to their first wait, so they are not
    // visited until the next one.
    size_t n = routines_.size();
    bool anyDone = false;
    for (size_t i = 0; i < n; ++i) {
        RoutineState* s = routines_[i].get();
        if (s->finished || s->stopped) { anyDone = true; continue; }
        bool due = false;
        if (fixedPhase) {
            due = s->wait == WaitKind::NextFixedStep && fixedSteps_ > s->fixedMark;
        } else if (s->wait == WaitKind::Seconds) {
            // Needs both a later frame and the time: a wait of 0.5 begun at time 2.0 in frame 120
            // is due in the first frame after 120 whose time is at least 2.5.
            due = frame > s->frameMark && now >= s->wakeTime;
        } else if (s->wait == WaitKind::NextFrame) {
            due = frame > s->frameMark;
        }
        if (!due) continue;
        // Cleared before the resume, because the routine writes its next wait during it.
        s->wait = WaitKind::None;
        s->running = true;
        s->leaf.resume();
        s->running = false;
        if (s->finished || s->stopped) anyDone = true;
    }
    if (!anyDone) {
        // A routine started during the pass may have ended before its first wait; it needs pruning
        // too.
        for (size_t i = n; i < routines_.size(); ++i)
            if (routines_[i]->finished || routines_[i]->stopped) anyDone = true;
        if (!anyDone) return;
    }
    pruneRoutines();
}

void Runtime::pruneRoutines() {
    // Free finished and stopped routines; a running one is freed once it returns.
    std::vector<std::unique_ptr<RoutineState>> keep;
    keep.reserve(routines_.size());
    for (auto& s : routines_) {
        if ((s->finished || s->stopped) && !s->running) {
            // releaseTimers clears owner when a component leaves, so the count of a freed
            // component is not touched.
            if (s->owner) --s->owner->routineCount_;
            if (s->top) s->top.destroy();
        } else {
            keep.push_back(std::move(s));
        }
    }
    routines_ = std::move(keep);
}

void Runtime::invoke(Component& owner, const std::string& name, float delay, float rate, std::function<void()> fn) {
    // The frame mark makes a call with delay 0 wait for the next frame. A rate of 0 means the call
    // runs once.
    invokes_.push_back({&owner, name, Time::time() + delay, rate, Time::currentFrame(), std::move(fn)});
}

void Runtime::cancelInvoke(Component& owner, const std::string* name) {
    // Flags entries instead of erasing them, since a scheduled call may cancel others, or itself,
    // while runInvokesAndDelays is walking the list. A null name cancels all of the owner's calls.
    for (auto& iv : invokes_)
        if (iv.owner == &owner && (!name || iv.name == *name)) iv.cancelled = true;
}

bool Runtime::isInvoking(const Component& owner, const std::string& name) const {
    for (auto& iv : invokes_)
        if (iv.owner == &owner && !iv.cancelled && iv.name == name) return true;
    return false;
}

void Runtime::runInvokesAndDelays() {
    double now = Time::time();
    int64_t frame = Time::currentFrame();
    size_t n = invokes_.size();
    for (size_t i = 0; i < n; ++i) {
        if (invokes_[i].cancelled || frame <= invokes_[i].frameMark || now < invokes_[i].due) continue;
        auto fn = invokes_[i].fn; // the call may add invokes and reallocate
        if (invokes_[i].rate > 0) {
            // Counts on from the planned time, not from now, so late frames cause no drift. With
            // due 1.0 and rate 0.1, a frame at 1.25 makes one call and sets due to 1.1; later
            // frames catch up at one call each. Setting it before fn() also lets the call cancel
            // its own repetition.
            invokes_[i].due += invokes_[i].rate;
        } else {
            invokes_[i].cancelled = true;
        }
        fn();
    }
    std::erase_if(invokes_, [](const Invoke& iv) { return iv.cancelled; });

    if (!delayed_.empty()) {
        std::vector<DelayedDestroy> later;
        auto due = std::move(delayed_);
        delayed_.clear();
        // Entries not yet due go back in their old order. Due ones whose target has already gone
        // read empty and simply drop out.
        for (auto& d : due) {
            if (now < d.due) { later.push_back(std::move(d)); continue; }
            if (GameObject* o = d.obj.get()) markDestroy(*o);
            if (Component* c = d.comp.get()) destroy(*c);
        }
        for (auto& d : later) delayed_.push_back(std::move(d));
    }
}

// ---------------------------------------------------------------- removal

void Runtime::processRemovals() {
    // Hooks may remove more; loop until quiet.
    while (!pendingDestroyObjects_.empty() || !pendingDestroyComponents_.empty()) {
        // Moved out first, so that whatever the hooks destroy goes into a fresh list for the next
        // round.
        auto comps = std::move(pendingDestroyComponents_);
        pendingDestroyComponents_.clear();
        for (Component* c : comps) removeComponentNow(*c);

        auto objs = std::move(pendingDestroyObjects_);
        pendingDestroyObjects_.clear();
        // Collect whole subtrees; children go with their parent.
        std::vector<GameObject*> order;
        std::function<void(GameObject&)> collect = [&](GameObject& o) {
            order.push_back(&o);
            o.pendingDestroy_ = true;
            for (Transform* t : o.transform_.children_) collect(t->gameObject());
        };
        for (GameObject* o : objs) {
            // An object under a pending ancestor is skipped because that ancestor's subtree
            // includes it; collecting it again would remove it twice.
            bool parentPending = false;
            for (Transform* p = o->transform_.parent_; p && !parentPending; p = p->parent_)
                parentPending = p->gameObject().pendingDestroy_;
            if (!parentPending) collect(*o);
        }
        // Two passes over the whole subtree: onDisable runs on every component before the first
        // onDestroy, and no object is taken out until both are done. Hooks can thus still reach
        // their parents, children and siblings.
        for (GameObject* o : order) {
            o->lookups_.clear();
            for (size_t i = 0; i < o->components_.size(); ++i) {
                Component& c = *o->components_[i];
                c.destroying_ = true;
                if (c.enabledCalled_) {
                    c.enabledCalled_ = false;
                    c.onDisable();
                }
            }
        }
        for (GameObject* o : order)
            for (size_t i = 0; i < o->components_.size(); ++i) {
                Component& c = *o->components_[i];
                if (c.awoken_) c.onDestroy();
            }
        // Free leaves first so a parent never points at a freed child.
        for (auto it = order.rbegin(); it != order.rend(); ++it) removeObjectNow(**it);
    }
    if (listsDirty_) {
        compactLists();
        pruneRoutines();
    }
}

// Stops a leaving component's routines (freeing those not running now) and its scheduled calls.
void Runtime::releaseTimers(Component& c) {
    if (c.routineCount_ > 0) {
        stopAllRoutines(c);
        for (auto& s : routines_)
            if (s->owner == &c) {
                // Detached so that pruneRoutines does not reach back into the component. A routine
                // running right now is already marked stopped, and pruneRoutines frees it after it
                // returns.
                s->owner = nullptr;
                if (!s->running && s->top) {
                    s->top.destroy();
                    // Emptied so that neither pruneRoutines nor the destructor destroys the frame
                    // a second time.
                    s->top = {};
                }
            }
    }
    cancelInvoke(c, nullptr);
}

void Runtime::removeComponentNow(Component& c) {
    GameObject& o = *c.owner_;
    if (c.enabledCalled_) {
        c.enabledCalled_ = false;
        c.onDisable();
    }
    if (c.awoken_) c.onDestroy();
    releaseTimers(c);
    // These entries must become null now, because the component is freed below, and compactLists
    // reads destroying_ through any pointer that is not null.
    for (ComponentList* l : {&all_, &fixedList_, &updateList_, &lateList_, &guiList_})
        for (auto& p : *l)
            if (p == &c) p = nullptr;
    for (auto& p : typeIndex_[c.typeName()])
        if (p == &c) p = nullptr;
    std::erase_if(pendingStart_, [&](const PendingStart& p) { return p.c == &c; });
    std::erase_if(startsBehind_, [&](const PendingStart& p) { return p.c == &c; });
    parkedStart_.erase(&c);
    listsDirty_ = true;
    auto it = std::find_if(o.components_.begin(), o.components_.end(), [&](auto& u) { return u.get() == &c; });
    if (it != o.components_.end()) o.components_.erase(it);
    o.lookups_.clear();
}

void Runtime::removeObjectNow(GameObject& o) {
    for (auto& up : o.components_) releaseTimers(*up);
    listsDirty_ = true; // lists drop the components in one pass, in compactLists
    if (o.tag_ != "Untagged") {
        std::string old = o.tag_;
        // The tag is changed first because tagChanged reads the new one from the object;
        // "Untagged" makes it only take the object out of the old tag's list.
        o.tag_ = "Untagged";
        tagChanged(o, old);
    }
    if (Transform* p = o.transform_.parent_) std::erase(p->children_, &o.transform_);
    // Leaves are removed first, so children still listed here joined after the subtree was
    // collected. They live on as roots.
    for (Transform* c : o.transform_.children_) {
        c->parent_ = nullptr;
        c->moved();
    }
    o.transform_.children_.clear();
    o.transform_.parent_ = nullptr;
    // Components are freed with the object; the lists drop them in compactLists.
    for (auto& up : o.components_) up->destroying_ = true;
    o.lookups_.clear();
    auto node = objects_.extract(o.id());
    // Set aside, not freed: the lists still point at its components, and compactLists has to read
    // their destroying_ flags before the memory goes.
    removedObjects_.push_back(std::move(node.mapped()));
}

void Runtime::compactLists() {
    auto dead = [](Component* c) { return c == nullptr || c->destroying_; };
    for (ComponentList* l : {&all_, &fixedList_, &updateList_, &lateList_, &guiList_}) std::erase_if(*l, dead);
    for (auto& [name, l] : typeIndex_) std::erase_if(l, dead);
    auto deadStart = [&](const PendingStart& p) { return dead(p.c); };
    std::erase_if(pendingStart_, deadStart);
    std::erase_if(startsBehind_, deadStart);
    std::erase_if(parkedStart_, [&](const auto& kv) { return dead(kv.first); });
    listsDirty_ = false;
    removedObjects_.clear(); // frees them: Refs read empty from here on
}

// ---------------------------------------------------------------- frame

void Runtime::runStarts() {
    if (pendingStart_.empty()) return;
    inStarts_ = true;
    // Index-based: a start may add components and unpark others after this one.
    for (size_t i = 0; i < pendingStart_.size(); ++i) {
        // A copy, since start() may add to the queue and move its storage.
        PendingStart p = pendingStart_[i];
        Component* c = p.c;
        if (!c || c->destroying_) continue; // never starts
        if (!c->enabled_ || !c->owner_->activeInHierarchy_ || !c->awoken_) {
            // Keeps its attach number, so that unparkStart can put it back in its old place in the
            // order.
            parkedStart_.emplace(c, p.seq);
            continue;
        }
        startingSeq_ = p.seq;
        c->started_ = true;
        c->start();
    }
    inStarts_ = false;
    pendingStart_.clear();
    std::sort(startsBehind_.begin(), startsBehind_.end(),
              [](const PendingStart& a, const PendingStart& b) { return a.seq < b.seq; });
    // Those unparked behind the pass become the new queue and wait for the next runStarts.
    pendingStart_.swap(startsBehind_);
}

void Runtime::runFixedStep() {
    auto& ts = Time::state();
    ts.inFixedStep = true;
    ts.fixedTime += ts.fixedDeltaTime;
    // The size is taken once: components attached during the pass are not visited, and could not
    // run anyway before their start.
    size_t n = fixedList_.size();
    for (size_t i = 0; i < n; ++i) {
        Component* c = fixedList_[i];
        if (c && c->enabled_ && c->started_ && !c->destroying_ && c->owner_->activeInHierarchy_) c->fixedUpdate();
    }
    for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->fixedStep(ts.fixedDeltaTime);
    // Counted before the routines run, because a routine waiting for the next step is due only
    // once the count has passed its mark.
    ++fixedSteps_;
    runRoutines(true);
    ts.inFixedStep = false;
}

void Runtime::frame(float realDelta) {
    auto& ts = Time::state();
    current_ = this;
    ts.inFrame = true;
    ts.unscaledDeltaTime = realDelta;
    ts.realtime += realDelta;
    // A long hitch is capped before scaling, while the unscaled delta keeps its full length. With
    // timeScale 0 the scaled delta is 0, so game time stands still although updates go on.
    ts.deltaTime = std::min(realDelta, ts.maximumDeltaTime) * ts.timeScale;

    runStarts();

    // (1) fixed steps on scaled time
    ts.accumulator += ts.deltaTime;
    const double eps = 1e-9;
    int guard = 0;
    // With a step of 0.02, an accumulator of 0.05 gives two steps and carries 0.01 over. The
    // epsilon lets a sum that rounding left a hair short still count as a full step. At most 64
    // steps run in one frame; the rest stays in the accumulator.
    while (ts.accumulator + eps >= ts.fixedDeltaTime && ts.fixedDeltaTime > 0 && guard++ < 64) {
        ts.accumulator -= ts.fixedDeltaTime;
        runFixedStep();
    }
    ts.time += ts.deltaTime;

    // A second pass, so that components attached or enabled during the fixed steps start before
    // this frame's updates.
    runStarts();
    // (2) update
    size_t n = updateList_.size();
    for (size_t i = 0; i < n; ++i) {
        Component* c = updateList_[i];
        if (c && c->enabled_ && c->started_ && !c->destroying_ && c->owner_->activeInHierarchy_) c->update();
    }
    // (3) routines and scheduled calls
    runRoutines(false);
    runInvokesAndDelays();
    // (4) lateUpdate
    n = lateList_.size();
    for (size_t i = 0; i < n; ++i) {
        Component* c = lateList_[i];
        if (c && c->enabled_ && c->started_ && !c->destroying_ && c->owner_->activeInHierarchy_) c->lateUpdate();
    }
    for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->lateFrame(ts.deltaTime);
    // (5) drawing and onGui
    for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->render();
    if (guiEnabled_) {
        n = guiList_.size();
        for (size_t i = 0; i < n; ++i) {
            Component* c = guiList_[i];
            if (c && c->enabled_ && c->started_ && !c->destroying_ && c->owner_->activeInHierarchy_) c->onGui();
        }
    }
    // (6) deferred removals, (7) a requested scene change
    processRemovals();
    if (!pendingScene_.empty()) doSceneChange();
    ts.inFrame = false;
    ++ts.frameCount;
}

void Runtime::runFrames(int n) {
    for (int i = 0; i < n; ++i) frame(frameDelta_);
}

void Runtime::advance(double seconds) {
    // Rounds to the nearest whole frame: at 1/60 s, 1.0 gives 60 frames, 0.01 gives one and 0.005
    // none.
    int n = static_cast<int>(std::llround(seconds / frameDelta_));
    runFrames(n);
}

// ---------------------------------------------------------------- scenes

void Runtime::registerScene(const std::string& name, SceneBuilder builder) { scenes_[name] = std::move(builder); }

// A later request in the same frame replaces an earlier one.
void Runtime::loadScene(const std::string& name) { pendingScene_ = name; }

void Runtime::loadSceneNow(const std::string& name) {
    pendingScene_ = name;
    doSceneChange();
}

void Runtime::doSceneChange() {
    std::string name = std::move(pendingScene_);
    // Cleared before any hook or builder runs, so a scene requested by one of them is kept for
    // later and not lost.
    pendingScene_.clear();
    auto it = scenes_.find(name);
    if (it == scenes_.end()) {
        Log::error("Scene '" + name + "' is not known; staying in '" + activeScene_ + "'");
        return;
    }
    for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->sceneUnloading();
    // Roots are enough, since processRemovals takes their children along. The onDestroy hooks
    // still see the old name in activeScene_.
    for (auto& [id, obj] : objects_)
        if (!obj->transform_.parent_ && !obj->keep_) markDestroy(*obj);
    processRemovals();
    // A new scene starts at normal speed: no pause, freeze or slow motion carries over.
    TimeScaleOwner::clear();
    activeScene_ = name;
    ++sceneLoads_;
    Log::info("Scene loaded: " + name);
    // A copy, because the builder may register scenes and replace its own entry while it runs.
    auto builder = it->second;
    build(builder);
}

} // namespace engine
