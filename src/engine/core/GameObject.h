#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Transform.h"
#include "engine/core/Value.h"

namespace engine {

class Runtime;

// A scene object: name, one tag, a layer, an active flag, a Transform and components.
// Owned by the Runtime; removal is deferred to the end of the frame.
class GameObject : public Object {
public:
    ~GameObject() override;

    // Creates an object in the current runtime's scene.
    static GameObject& create(const std::string& name = "GameObject", Transform* parent = nullptr);

    uint64_t id() const { return id_; }
    const std::string& name() const { return name_; }
    void setName(std::string n) { name_ = std::move(n); }
    const std::string& tag() const { return tag_; }
    void setTag(const std::string& t);
    bool compareTag(std::string_view t) const { return tag_ == t; }
    int layer() const { return layer_; }
    void setLayer(int l) { layer_ = l; }

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void setActive(bool on);
    bool isPendingDestroy() const { return pendingDestroy_; }
    bool keptAcrossScenes() const { return keep_; }

    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }

    template <class T, class... A>
    T& addComponent(A&&... args) {
        auto c = std::make_unique<T>(std::forward<A>(args)...);
        T& ref = *c;
        attach(std::move(c), hookMask<T>());
        return ref;
    }

    // Which per-frame hooks a component type overrides, so the runtime only calls those.
    enum Hook : unsigned { HookFixedUpdate = 1, HookUpdate = 2, HookLateUpdate = 4, HookOnGui = 8 };
    template <class T>
    static constexpr unsigned hookMask() {
        unsigned m = 0;
        if (!std::is_same_v<decltype(&T::fixedUpdate), void (Component::*)()>) m |= HookFixedUpdate;
        if (!std::is_same_v<decltype(&T::update), void (Component::*)()>) m |= HookUpdate;
        if (!std::is_same_v<decltype(&T::lateUpdate), void (Component::*)()>) m |= HookLateUpdate;
        if (!std::is_same_v<decltype(&T::onGui), void (Component::*)()>) m |= HookOnGui;
        return m;
    }
    // Each answer is kept until the object's components change (one added, one going), so a
    // lookup made every step costs a short scan instead of a cast per component.
    template <class T>
    T* getComponent() const {
        const std::type_info* key = &typeid(T);
        for (const auto& [k, found] : lookups_)
            if (k == key) return static_cast<T*>(found);
        T* hit = nullptr;
        for (auto& c : components_)
            if (!c->destroying_)
                if (auto p = dynamic_cast<T*>(c.get())) {
                    hit = p;
                    break;
                }
        lookups_.emplace_back(key, hit);
        return hit;
    }
    template <class T>
    std::vector<T*> getComponents() const {
        std::vector<T*> out;
        for (auto& c : components_)
            if (!c->destroying_)
                if (auto p = dynamic_cast<T*>(c.get())) out.push_back(p);
        return out;
    }
    // Depth first, this object first; inactive descendants only when asked.
    template <class T>
    T* getComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy_) return nullptr;
        if (auto p = getComponent<T>()) return p;
        for (Transform* child : transform_.children())
            if (auto p = child->gameObject().getComponentInChildren<T>(includeInactive)) return p;
        return nullptr;
    }
    template <class T>
    std::vector<T*> getComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        collectInChildren<T>(out, includeInactive);
        return out;
    }
    template <class T>
    T* getComponentInParent() const {
        for (const Transform* t = &transform_; t; t = t->parent())
            if (auto p = t->gameObject().getComponent<T>()) return p;
        return nullptr;
    }
    Component* getComponentByName(std::string_view typeName) const;
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    // Reaches every component that exposes the operation; no receiver is not an error.
    // Returns how many received it.
    int sendMessage(const std::string& name, const Value& value = {});

    // Path of names from the root, joined by '/'.
    std::string path() const;

private:
    friend class Runtime;
    friend class Transform;
    friend class Component;
    GameObject(Runtime& rt, uint64_t id, std::string name);
    void attach(std::unique_ptr<Component> c, unsigned hooks);
    void hierarchyChanged(bool wasActiveInHierarchy);
    template <class T>
    void collectInChildren(std::vector<T*>& out, bool includeInactive) const {
        if (!includeInactive && !activeInHierarchy_) return;
        for (auto& c : components_)
            if (!c->destroying_)
                if (auto p = dynamic_cast<T*>(c.get())) out.push_back(p);
        for (Transform* child : transform_.children())
            child->gameObject().collectInChildren<T>(out, includeInactive);
    }

    Runtime* runtime_;
    uint64_t id_;
    std::string name_;
    std::string tag_ = "Untagged";
    int layer_ = 0;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = true;
    bool pendingDestroy_ = false;
    bool keep_ = false;
    Transform transform_;
    std::vector<std::unique_ptr<Component>> components_;
    mutable std::vector<std::pair<const std::type_info*, void*>> lookups_; // getComponent's answers
};

template <class T>
T* Component::getComponent() const {
    return owner_->getComponent<T>();
}

} // namespace engine
