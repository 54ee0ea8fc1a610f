#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Value.h"

namespace engine {
class GameObject;
}

// Reaching components of other subsystems that may not be built yet, by type name and
// operation name, so callers work whether the receiver exists or not:
//   find:   findInScene("GamePlayHud"), findOn(obj, "CarSkinChange") (the object, then
//           its active children, depth first);
//   call:   call(c, "UpdateHeealth", {fraction}) -- no component or no operation does nothing;
//   read:   the component's exposed field ("enemy"), a fallback when absent;
//   write:  the operation "set:" + field ("set:enemy" with false);
//   switch: setEnabled(c, false).
struct ComponentCalls {
    static engine::Component* findInScene(std::string_view typeName);
    static std::vector<engine::Component*> findAllInScene(std::string_view typeName);
    static engine::Component* findOn(const engine::GameObject& obj, std::string_view typeName);

    // Typed finds for components that exist in C++: by the type's name, checked with a cast,
    // so a stand-in of the same name that is not the type is never taken for it.
    template <class T>
    static T* find() {
        for (engine::Component* c : findAllInScene(T::kTypeName))
            if (T* t = dynamic_cast<T*>(c)) return t;
        return nullptr;
    }
    template <class T>
    static std::vector<T*> findAll() {
        std::vector<T*> out;
        for (engine::Component* c : findAllInScene(T::kTypeName))
            if (T* t = dynamic_cast<T*>(c)) out.push_back(t);
        return out;
    }

    static bool call(engine::Component* c, const std::string& operation, const engine::Args& args = {});
    static bool readBool(const engine::Component* c, const std::string& field, bool fallback = false);
    static int readInt(const engine::Component* c, const std::string& field, int fallback = 0);
    static bool write(engine::Component* c, const std::string& field, const engine::Value& value);
    static void setEnabled(engine::Component* c, bool on);
};
