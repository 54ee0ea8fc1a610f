/*
 * Lets callers use components by type, operation and field name; every function that takes a
 * component accepts null. Scene-wide finds go to the engine runtime, while findOn walks one
 * object's subtree itself. Writes travel through call as a named operation, whereas reads go
 * straight to the exposed fields.
 */
#include "game/utilities/ComponentCalls.h"

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Transform.h"

using engine::Component;

Component* ComponentCalls::findInScene(std::string_view typeName) {
    return engine::Runtime::get().findObjectOfTypeName(typeName);
}

std::vector<Component*> ComponentCalls::findAllInScene(std::string_view typeName) {
    return engine::Runtime::get().findObjectsOfTypeName(typeName);
}

Component* ComponentCalls::findOn(const engine::GameObject& obj, std::string_view typeName) {
    if (Component* c = obj.getComponentByName(typeName)) return c;
    for (engine::Transform* child : obj.transform().children()) {
        const engine::GameObject& o = child->gameObject();
        // An inactive child is skipped with its whole subtree, but obj itself is checked even when
        // inactive.
        if (!o.activeInHierarchy()) continue;
        if (Component* c = findOn(o, typeName)) return c;
    }
    return nullptr;
}

bool ComponentCalls::call(Component* c, const std::string& operation, const engine::Args& args) {
    return c && c->callOperation(operation, args);
}

bool ComponentCalls::readBool(const Component* c, const std::string& field, bool fallback) {
    engine::Value v;
    // v is converted only after readField succeeds, so an absent field yields the fallback, not an
    // empty value.
    if (!c || !c->readField(field, v)) return fallback;
    return v.asBool();
}

int ComponentCalls::readInt(const Component* c, const std::string& field, int fallback) {
    engine::Value v;
    if (!c || !c->readField(field, v)) return fallback;
    return v.asInt();
}

bool ComponentCalls::write(Component* c, const std::string& field, const engine::Value& value) {
    return call(c, "set:" + field, {value});
}

void ComponentCalls::setEnabled(Component* c, bool on) {
    if (c) c->setEnabled(on);
}
