#pragma once
#include <optional>
#include <string_view>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/ui/Button.h"

namespace engine {

// The on-screen driving controls for touch screens: pedals and steering as canvas buttons
// that act while a finger holds them. The player's driver reads these values next to the
// keyboard and the gamepad. On a desktop they only clutter the picture, so by default the
// buttons stay hidden until a finger first touches the screen, and stay shown from then on.
class TouchDrivingControls : public Component {
    DERBY_COMPONENT(TouchDrivingControls)
public:
    // When the buttons are on screen; spelled "auto", "always", "never" in settings.
    enum class Show { OnFirstTouch, Always, Never };
    static std::optional<Show> parseShow(std::string_view word);
    static const char* showName(Show show);

    Ref<Button> gasButton, brakeButton, leftButton, rightButton, boostButton;
    Show show = Show::OnFirstTouch;

    float gas() const { return held(gasButton) ? 1.0f : 0.0f; }
    float brake() const { return held(brakeButton) ? 1.0f : 0.0f; }
    float steer() const { return (held(rightButton) ? 1.0f : 0.0f) - (held(leftButton) ? 1.0f : 0.0f); }
    bool boost() const { return held(boostButton); }
    // Whether the buttons belong on screen now.
    bool wanted() const;

    void start() override;
    void update() override;

private:
    static bool held(const Ref<Button>& b) { return b && b->held() && b->gameObject().activeInHierarchy(); }
    void showButtons(bool on);
};

} // namespace engine
