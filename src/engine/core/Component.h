#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Value.h"

namespace engine {

class GameObject;
class Transform;
class Collision;
class Collider;
class Routine;

using RoutineId = uint64_t;

// Declares the type name a component is found by (findObjectOfType, scripts, the inspector).
#define DERBY_COMPONENT(Name)                                             \
public:                                                                   \
    static constexpr const char* kTypeName = #Name;                      \
    const char* typeName() const override { return kTypeName; }          \
                                                                          \
private:

// Behaviour attached to a GameObject, which owns it. Every hook is optional.
// A disabled component gets no update hooks; contact and trigger hooks still fire while
// its object is active. Routines survive disabling and stop when the object goes inactive.
class Component : public Object {
public:
    ~Component() override;
    virtual const char* typeName() const = 0;

    GameObject& gameObject() const { return *owner_; }
    Transform& transform() const;
    bool enabled() const { return enabled_; }
    void setEnabled(bool on);
    bool isActiveAndEnabled() const;
    bool started() const { return started_; }

    virtual void awake() {}
    virtual void onEnable() {}
    virtual void start() {}
    virtual void fixedUpdate() {}
    virtual void update() {}
    virtual void lateUpdate() {}
    virtual void onGui() {}
    virtual void onDisable() {}
    virtual void onDestroy() {}
    virtual void onCollisionEnter(const Collision&) {}
    virtual void onCollisionStay(const Collision&) {}
    virtual void onCollisionExit(const Collision&) {}
    virtual void onTriggerEnter(Collider&) {}
    virtual void onTriggerStay(Collider&) {}
    virtual void onTriggerExit(Collider&) {}

    // Runs the routine at once up to its first wait. Refused (0) when the object is inactive.
    RoutineId startRoutine(Routine routine);
    void stopRoutine(RoutineId id);
    void stopAllRoutines();

    // Calls scheduled by name in scaled time; cancelled only by cancelInvoke or removal.
    void invoke(const std::string& name, float delaySeconds, std::function<void()> fn);
    void invokeRepeating(const std::string& name, float delaySeconds, float rateSeconds, std::function<void()> fn);
    void cancelInvoke();
    void cancelInvoke(const std::string& name);
    bool isInvoking(const std::string& name) const;

    // Operations reachable by name: messages, buttons, scripts.
    using Operation = std::function<void(const Args&)>;
    void expose(const std::string& name, Operation op);
    bool hasOperation(const std::string& name) const;
    bool callOperation(const std::string& name, const Args& args = {});
    std::vector<std::string> operationNames() const;
    // Readable fields for scripts and the inspector.
    void exposeField(const std::string& name, std::function<Value()> getter);
    bool readField(const std::string& name, Value& out) const;

    template <class T>
    T* getComponent() const;

protected:
    Component() = default;

private:
    friend class GameObject;
    friend class Runtime;
    GameObject* owner_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool enabledCalled_ = false; // onEnable ran without a matching onDisable
    bool destroying_ = false;
    int routineCount_ = 0;
    std::map<std::string, Operation> operations_;
    std::map<std::string, std::function<Value()>> fields_;
};

} // namespace engine

#include "engine/core/GameObject.h"
