#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// Gamepad controls in the common layout (SDL_GameController's order).
enum class GamepadAxis { LeftX, LeftY, RightX, RightY, LeftTrigger, RightTrigger, Count };
enum class GamepadButton {
    A, B, X, Y, Back, Guide, Start, LeftStick, RightStick, LeftShoulder, RightShoulder,
    DPadUp, DPadDown, DPadLeft, DPadRight, Count
};

// The player's devices, as static state fed by the window's event loop: call beginFrame()
// once per frame before handing that frame's events to handleEvent(). A press or release
// counts for the frame that runs next (or is running) and expires after it. Keys are named as SDL
// names them, case-insensitive ("w", "left", "space", "left shift", "escape"). Gamepads
// plug in and out at any time; with several, axes take the strongest and buttons any.
// Tests set states directly and call reset() between cases.
class Input {
public:
    static void beginFrame();
    // sdlEvent points at an SDL_Event.
    static void handleEvent(const void* sdlEvent);
    // Opens the gamepads already connected (needs SDL's game controller subsystem).
    static void openGamepads();
    static void closeGamepads();
    static void reset();

    static bool key(std::string_view name);        // held
    static bool keyPressed(std::string_view name); // went down this frame
    static bool keyReleased(std::string_view name);
    // Every key that went down this frame (a screen waiting for "the next key").
    static std::vector<std::string> keysPressed();

    // Mouse (or a touch, which SDL also reports as the mouse), in window pixels;
    // buttons 1 left, 2 middle, 3 right.
    static float mouseX();
    static float mouseY();
    static bool mouseButton(int button);
    static bool mouseButtonPressed(int button);
    static bool mouseButtonReleased(int button);
    // Where the button last went down or up, so a click is judged where it happened even
    // when the pointer moved on within the frame.
    static float mouseButtonEventX(int button);
    static float mouseButtonEventY(int button);
    // Whether a finger has touched the screen since the start (or reset()): the on-screen
    // controls meant for touch screens show up from then on.
    static bool touchSeen();

    static bool gamepadConnected();
    // Sticks -1..1 (+y down, as SDL), triggers 0..1.
    static float gamepadAxis(GamepadAxis axis);
    static bool gamepadButton(GamepadButton button);
    static bool gamepadButtonPressed(GamepadButton button);
    static bool gamepadButtonReleased(GamepadButton button);

    // Names as SDL's mapping strings spell them ("righttrigger", "leftx", "a", "start").
    static const char* axisName(GamepadAxis axis);
    static const char* buttonName(GamepadButton button);
    static std::optional<GamepadAxis> parseAxis(std::string_view name);
    static std::optional<GamepadButton> parseButton(std::string_view name);
    static std::string normalizeKey(std::string_view name);

    // For tests (and replays): the same edges as real events.
    static void setKeyForTests(std::string_view name, bool down);
    static void setMouseForTests(float x, float y);
    static void setMouseButtonForTests(int button, bool down);
    // A finger on the screen or lifted, as SDL reports it (not moving the pointer).
    static void setFingerForTests(bool down);
    static void setGamepadAxisForTests(GamepadAxis axis, float value);
    static void setGamepadButtonForTests(GamepadButton button, bool down);
};

} // namespace engine
