#include "engine/ui/Button.h"

#include "engine/core/GameObject.h"

namespace engine {

bool Button::press() {
    if (!interactable || !gameObject().activeInHierarchy() || !enabled()) return false;
    auto copy = listeners_; // a listener may rebind the button
    for (auto& fn : copy) fn();
    return true;
}

} // namespace engine
