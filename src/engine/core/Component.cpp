/*
 * Connects a component to its object's Runtime, which handles routines, timed calls and enable
 * changes. Operations and readable fields stay in the component's own maps, looked up by name. The
 * handler for exceptions escaping a routine is also defined here.
 */
#include "engine/core/Component.h"

#include "engine/core/Log.h"
#include "engine/core/Routine.h"
#include "engine/core/Runtime.h"

namespace engine {

Component::~Component() = default;

Transform& Component::transform() const { return owner_->transform(); }

void Component::setEnabled(bool on) {
    if (on == enabled_) return;
    enabled_ = on;
    // The flag is already updated when the runtime is told, and an unchanged value never gets
    // here. Without an owner only the flag changes.
    if (owner_) owner_->runtime_->componentEnabledChanged(*this);
}

bool Component::isActiveAndEnabled() const { return enabled_ && owner_ && owner_->activeInHierarchy() && !destroying_; }

// Routines and timed calls go through owner_, so the component must already belong to an object.
RoutineId Component::startRoutine(Routine routine) { return owner_->runtime_->startRoutine(*this, std::move(routine)); }
void Component::stopRoutine(RoutineId id) { owner_->runtime_->stopRoutine(id); }
void Component::stopAllRoutines() { owner_->runtime_->stopAllRoutines(*this); }

void Component::invoke(const std::string& name, float delaySeconds, std::function<void()> fn) {
    // The zero is the repeat rate, which invokeRepeating fills with its own value.
    owner_->runtime_->invoke(*this, name, delaySeconds, 0.0f, std::move(fn));
}
void Component::invokeRepeating(const std::string& name, float delaySeconds, float rateSeconds,
                                std::function<void()> fn) {
    owner_->runtime_->invoke(*this, name, delaySeconds, rateSeconds, std::move(fn));
}
// A null name stands for all of this component's calls.
void Component::cancelInvoke() { owner_->runtime_->cancelInvoke(*this, nullptr); }
void Component::cancelInvoke(const std::string& name) { owner_->runtime_->cancelInvoke(*this, &name); }
bool Component::isInvoking(const std::string& name) const { return owner_->runtime_->isInvoking(*this, name); }

// Exposing a name again replaces its operation.
void Component::expose(const std::string& name, Operation op) { operations_[name] = std::move(op); }
bool Component::hasOperation(const std::string& name) const { return operations_.count(name) != 0; }
bool Component::callOperation(const std::string& name, const Args& args) {
    auto it = operations_.find(name);
    if (it == operations_.end()) return false;
    auto op = it->second; // the call may re-expose
    op(args);
    return true;
}
std::vector<std::string> Component::operationNames() const {
    std::vector<std::string> out;
    // The map is ordered, so names come out sorted.
    for (auto& [n, op] : operations_) out.push_back(n);
    return out;
}
void Component::exposeField(const std::string& name, std::function<Value()> getter) { fields_[name] = std::move(getter); }
bool Component::readField(const std::string& name, Value& out) const {
    auto it = fields_.find(name);
    if (it == fields_.end()) return false;
    // The getter runs on each read, so the value is current; an unknown name leaves out untouched.
    out = it->second();
    return true;
}

void Routine::promise_type::unhandled_exception() {
    try {
        // Rethrows the exception in flight so the handlers can sort it by type. It ends here as a
        // log line, and the routine is marked finished.
        throw;
    } catch (const std::exception& e) {
        Log::error(std::string("Routine failed: ") + e.what());
    } catch (...) {
        Log::error("Routine failed");
    }
    if (state) state->finished = true;
}

} // namespace engine
