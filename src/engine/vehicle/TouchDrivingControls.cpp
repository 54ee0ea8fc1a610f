#include "engine/vehicle/TouchDrivingControls.h"

#include "engine/core/GameObject.h"
#include "engine/input/Input.h"

namespace engine {

std::optional<TouchDrivingControls::Show> TouchDrivingControls::parseShow(std::string_view word) {
    if (word == "auto") return Show::OnFirstTouch;
    if (word == "always") return Show::Always;
    if (word == "never") return Show::Never;
    return std::nullopt;
}

const char* TouchDrivingControls::showName(Show show) {
    switch (show) {
    case Show::Always: return "always";
    case Show::Never: return "never";
    case Show::OnFirstTouch: break;
    }
    return "auto";
}

bool TouchDrivingControls::wanted() const {
    return show == Show::Always || (show == Show::OnFirstTouch && Input::touchSeen());
}

// Hidden before the first frame is drawn, not one frame late.
void TouchDrivingControls::start() { showButtons(wanted()); }

// Disabled (the match is over) it no longer shows them: whoever disabled it hid them.
void TouchDrivingControls::update() { showButtons(wanted()); }

void TouchDrivingControls::showButtons(bool on) {
    for (const Ref<Button>* b : {&gasButton, &brakeButton, &leftButton, &rightButton, &boostButton})
        if (Button* button = b->get(); button && button->gameObject().activeSelf() != on) button->gameObject().setActive(on);
}

} // namespace engine
