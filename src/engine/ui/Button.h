#pragma once
#include <functional>
#include <vector>

#include "engine/core/Component.h"

namespace engine {

// A pressable canvas button. Listeners run in the order added; a button that is not
// interactable, or whose object is inactive, ignores presses.
class Button : public Component {
    DERBY_COMPONENT(Button)
public:
    bool interactable = true;
    // The way back of its screen: Esc (and the gamepad's B) press the front screen's one.
    bool cancel = false;

    void addListener(std::function<void()> fn) { listeners_.push_back(std::move(fn)); }
    void removeAllListeners() { listeners_.clear(); }
    // Returns whether the press was taken.
    bool press();
    // Held down under the pointer (or a finger) right now; set by the canvas each frame.
    bool held() const { return held_ && interactable; }
    void setHeld(bool on) { held_ = on; }

private:
    std::vector<std::function<void()>> listeners_;
    bool held_ = false;
};

} // namespace engine
