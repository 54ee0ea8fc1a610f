#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <typeinfo>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/EngineSystem.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"

namespace engine {

// The world: owns every object and system, runs the frame loop and loads scenes.
// One is current at a time; tests make their own and it resets the clock.
class Runtime {
public:
    Runtime();
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    static Runtime* current();
    static Runtime& get();

    // Objects
    GameObject& createObject(const std::string& name, Transform* parent = nullptr);
    void destroy(GameObject& obj, float delaySeconds = 0);
    void destroy(Component& c, float delaySeconds = 0);
    void keepAcrossScenes(GameObject& obj);
    size_t objectCount() const { return objects_.size(); }
    std::vector<GameObject*> rootObjects() const;

    // Finding: only active objects, in creation order.
    GameObject* findWithTag(const std::string& tag) const;
    std::vector<GameObject*> findAllWithTag(const std::string& tag) const;
    // By name, or by a path of names from a root ("Canvas/Panel/Play").
    GameObject* find(std::string_view path, bool includeInactive = false) const;
    Component* findObjectOfTypeName(std::string_view typeName, bool includeInactive = false) const;
    std::vector<Component*> findObjectsOfTypeName(std::string_view typeName, bool includeInactive = false) const;
    template <class T>
    T* findObjectOfType(bool includeInactive = false) const {
        return static_cast<T*>(findObjectOfTypeName(T::kTypeName, includeInactive));
    }
    template <class T>
    std::vector<T*> findObjectsOfType(bool includeInactive = false) const {
        std::vector<T*> out;
        for (Component* c : findObjectsOfTypeName(T::kTypeName, includeInactive)) out.push_back(static_cast<T*>(c));
        return out;
    }

    // Building: awake and onEnable of components added inside wait until the build ends,
    // so builders can set fields first (as a scene file would).
    void build(const std::function<void()>& fn);

    // Frame loop
    void frame(float realDeltaSeconds);
    void runFrames(int n);
    // Runs frames of frameDelta() until `seconds` of real time have passed.
    void advance(double seconds);
    float frameDelta() const { return frameDelta_; }
    void setFrameDelta(float s) { frameDelta_ = s; }
    void setGuiEnabled(bool on) { guiEnabled_ = on; }

    // Scenes
    using SceneBuilder = std::function<void()>;
    void registerScene(const std::string& name, SceneBuilder builder);
    bool hasScene(const std::string& name) const { return scenes_.count(name) != 0; }
    // Replaces the scene at the end of the frame.
    void loadScene(const std::string& name);
    // Loads now (outside a frame): used to start the application.
    void loadSceneNow(const std::string& name);
    const std::string& activeScene() const { return activeScene_; }
    int sceneLoadCount() const { return sceneLoads_; }

    // Systems; one may be added from inside a hook (it runs from the next phase on).
    template <class T, class... A>
    T& addSystem(A&&... args) {
        auto s = std::make_unique<T>(std::forward<A>(args)...);
        T& ref = *s;
        systems_.push_back(std::move(s));
        systemLookups_.clear();
        return ref;
    }
    // Answers kept until a system is added: some are asked for every step.
    template <class T>
    T* getSystem() const {
        const std::type_info* key = &typeid(T);
        for (const auto& [k, found] : systemLookups_)
            if (k == key) return static_cast<T*>(found);
        T* hit = nullptr;
        for (auto& s : systems_)
            if (auto p = dynamic_cast<T*>(s.get())) {
                hit = p;
                break;
            }
        systemLookups_.emplace_back(key, hit);
        return hit;
    }

    // Routines and scheduled calls (used by Component).
    RoutineId startRoutine(Component& owner, Routine r);
    void stopRoutine(RoutineId id);
    void stopAllRoutines(Component& owner);
    size_t routineCount() const { return routines_.size(); }
    void invoke(Component& owner, const std::string& name, float delay, float rate, std::function<void()> fn);
    void cancelInvoke(Component& owner, const std::string* name);
    bool isInvoking(const Component& owner, const std::string& name) const;
    uint64_t fixedStepCount() const { return fixedSteps_; }

    // Hooks for objects and components (used by GameObject).
    void objectAttached(GameObject& obj, Component& c, unsigned hooks);
    void activeChanged(GameObject& obj);
    void tagChanged(GameObject& obj, const std::string& oldTag);
    void componentEnabledChanged(Component& c);

private:
    struct Invoke {
        Component* owner;
        std::string name;
        double due;
        float rate;
        int64_t frameMark;
        std::function<void()> fn;
        bool cancelled = false;
    };
    struct DelayedDestroy {
        Ref<GameObject> obj;
        Ref<Component> comp;
        double due;
    };
    using ComponentList = std::vector<Component*>; // creation order, null when removed

    void runStarts();
    void runFixedStep();
    void runRoutines(bool fixedPhase);
    void runInvokesAndDelays();
    void processRemovals();
    void removeObjectNow(GameObject& obj);
    void removeComponentNow(Component& c);
    void releaseTimers(Component& c);
    void doSceneChange();
    void awakeAndEnable(Component& c);
    void unparkStart(Component& c);
    void propagateActive(GameObject& obj, bool parentActive);
    void compactLists();
    void pruneRoutines();
    void markDestroy(GameObject& obj);

    static Runtime* current_;

    uint64_t nextId_ = 1;
    std::map<uint64_t, std::unique_ptr<GameObject>> objects_;
    std::unordered_map<std::string, std::vector<GameObject*>> tagIndex_;
    std::unordered_map<std::string, ComponentList> typeIndex_;
    ComponentList all_, fixedList_, updateList_, lateList_, guiList_;
    // Components waiting for their start, by attach order. Those that cannot start yet
    // (disabled, inactive, not awoken) are parked until awakeAndEnable brings them back, so a
    // frame costs what changed, not every waiting component.
    struct PendingStart {
        uint64_t seq;
        Component* c;
    };
    std::vector<PendingStart> pendingStart_;
    std::unordered_map<Component*, uint64_t> parkedStart_;
    std::vector<PendingStart> startsBehind_; // unparked during runStarts behind the one starting
    uint64_t nextStartSeq_ = 1;
    uint64_t startingSeq_ = 0;
    bool inStarts_ = false;
    std::vector<Ref<Component>> pendingAwake_;
    int building_ = 0;
    bool listsDirty_ = false;

    std::vector<std::unique_ptr<RoutineState>> routines_;
    uint64_t nextRoutineId_ = 1;
    std::vector<Invoke> invokes_;
    std::vector<DelayedDestroy> delayed_;
    std::vector<GameObject*> pendingDestroyObjects_;
    std::vector<std::unique_ptr<GameObject>> removedObjects_;
    std::vector<Component*> pendingDestroyComponents_;

    std::vector<std::unique_ptr<EngineSystem>> systems_;
    mutable std::vector<std::pair<const std::type_info*, void*>> systemLookups_;
    std::map<std::string, SceneBuilder> scenes_;
    std::string activeScene_;
    std::string pendingScene_;
    int sceneLoads_ = 0;
    float frameDelta_ = 1.0f / 60.0f;
    bool guiEnabled_ = true;
    uint64_t fixedSteps_ = 0;
};

// Shorthands on the current runtime.
inline GameObject* findWithTag(const std::string& tag) { return Runtime::get().findWithTag(tag); }
inline std::vector<GameObject*> findAllWithTag(const std::string& tag) { return Runtime::get().findAllWithTag(tag); }
template <class T>
T* findObjectOfType() { return Runtime::get().findObjectOfType<T>(); }
template <class T>
std::vector<T*> findObjectsOfType() { return Runtime::get().findObjectsOfType<T>(); }
inline void destroy(GameObject& obj, float delay = 0) { Runtime::get().destroy(obj, delay); }
inline void destroy(GameObject* obj, float delay = 0) { if (obj) Runtime::get().destroy(*obj, delay); }
inline void keepAcrossScenes(GameObject& obj) { Runtime::get().keepAcrossScenes(obj); }

} // namespace engine
