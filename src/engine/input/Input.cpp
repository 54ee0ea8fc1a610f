/*
 * Turns SDL events into input state that the game polls by key name, mouse button or gamepad
 * control. handleEvent updates one shared State, where each key and button is an Edge holding its
 * level and its press and release marks for one frame. Pads are kept apart by instance id, and
 * their buttons are merged into one set of edges, so the game sees a single gamepad. Call
 * beginFrame before handling a frame's events, since it wipes the marks already set. The test
 * setters write to the same state as real events.
 */
#include "engine/input/Input.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <map>
#include <unordered_map>
#include <vector>

#include "engine/core/Time.h"

namespace engine {
namespace {

// Edges belong to the frame that runs next (or is running) when they happen, so they
// also expire in runs that never call beginFrame (headless scripts).
struct Edge {
    // down is the level and lasts until the next change; the two flags count only while frame
    // matches the current frame count.
    bool down = false, pressedFlag = false, releasedFlag = false;
    uint64_t frame = 0;
    void set(bool on) {
        // Repeating the current level makes no new edge.
        if (on == down) return;
        // Marks from an earlier frame go before the new one is set. Within one frame both stay, so
        // a quick tap reads as pressed and released although down is already false again.
        if (frame != Time::frameCount()) clearEdges();
        frame = Time::frameCount();
        (on ? pressedFlag : releasedFlag) = true;
        down = on;
    }
    bool pressed() const { return pressedFlag && frame == Time::frameCount(); }
    bool released() const { return releasedFlag && frame == Time::frameCount(); }
    void clearEdges() { pressedFlag = releasedFlag = false; }
};

constexpr size_t kAxes = static_cast<size_t>(GamepadAxis::Count);
constexpr size_t kButtons = static_cast<size_t>(GamepadButton::Count);
// SDL numbers its joystick instances from 0 up, so -1 cannot clash with a real pad.
constexpr int kTestPad = -1; // the pad tests drive

struct Pad {
    // Null for the pad made by the test setters; otherwise opened in openPad and closed in
    // closePad.
    SDL_GameController* controller = nullptr;
    std::array<float, kAxes> axes{};
    std::array<bool, kButtons> buttons{};
};

struct State {
    std::unordered_map<std::string, Edge> keys;
    float mouseX = 0, mouseY = 0;
    // Indexed directly by SDL's button number, which starts at 1, so entry 0 stays unused.
    std::array<Edge, 6> mouse{};
    std::array<float, 6> mouseEventX{}, mouseEventY{};
    std::map<int, Pad> pads; // by joystick instance id
    std::array<Edge, kButtons> padButtons{};
    bool touchSeen = false;
};

State& state() {
    static State s;
    return s;
}

// Both name tables are indexed by enum value, while events fill the pad arrays by SDL's own
// numbers. The enums, these tables and SDL must therefore keep the same order.
constexpr std::array<const char*, kAxes> kAxisNames{"leftx", "lefty", "rightx", "righty", "lefttrigger", "righttrigger"};
constexpr std::array<const char*, kButtons> kButtonNames{
    "a", "b", "x", "y", "back", "guide", "start", "leftstick", "rightstick", "leftshoulder", "rightshoulder",
    "dpup", "dpdown", "dpleft", "dpright"};

// The merged state of a button over every pad drives the edges.
void refreshPadButton(size_t b) {
    // If two pads hold the same button, letting go on one leaves this true, so no release is
    // reported until the second lets go.
    bool any = false;
    for (auto& [id, pad] : state().pads) any = any || pad.buttons[b];
    state().padButtons[b].set(any);
}

void openPad(int deviceIndex) {
    if (!SDL_IsGameController(deviceIndex)) return;
    // A device index is only a place in SDL's present list and can shift; the instance id stays
    // with the pad while it is connected, so it is the map key.
    const int id = SDL_JoystickGetDeviceInstanceID(deviceIndex);
    // The same pad can be reported twice, by openGamepads and by SDL's added event; opening it
    // again would take a second reference that closePad would not give back.
    if (state().pads.count(id)) return;
    if (SDL_GameController* c = SDL_GameControllerOpen(deviceIndex)) state().pads[id].controller = c;
}

void closePad(int instanceId) {
    auto it = state().pads.find(instanceId);
    if (it == state().pads.end()) return;
    if (it->second.controller) SDL_GameControllerClose(it->second.controller);
    state().pads.erase(it);
    // Runs after the pad is erased, so buttons held only on that pad become released instead of
    // staying down.
    for (size_t b = 0; b < kButtons; ++b) refreshPadButton(b);
}

Edge* mouseEdge(int button) {
    if (button < 1 || button >= static_cast<int>(state().mouse.size())) return nullptr;
    return &state().mouse[static_cast<size_t>(button)];
}

} // namespace

std::string Input::normalizeKey(std::string_view name) {
    std::string out(name);
    // The cast matters because tolower is undefined for negative char values.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Clears the marks only; keys and buttons that are held stay down.
void Input::beginFrame() {
    for (auto& [name, e] : state().keys) e.clearEdges();
    for (auto& e : state().mouse) e.clearEdges();
    for (auto& e : state().padButtons) e.clearEdges();
}

void Input::handleEvent(const void* sdlEvent) {
    if (!sdlEvent) return;
    const SDL_Event& ev = *static_cast<const SDL_Event*>(sdlEvent);
    switch (ev.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        // A held key sends repeats, which are not new presses.
        if (ev.key.repeat) break;
        // Stored under SDL's key name in lower case, so "Left Shift" is found as "left shift".
        state().keys[normalizeKey(SDL_GetKeyName(ev.key.keysym.sym))].set(ev.type == SDL_KEYDOWN);
        break;
    case SDL_FINGERDOWN:
    case SDL_FINGERUP:
    case SDL_FINGERMOTION: state().touchSeen = true; break;
    case SDL_MOUSEMOTION:
        if (ev.motion.which == SDL_TOUCH_MOUSEID) state().touchSeen = true;
        state().mouseX = static_cast<float>(ev.motion.x);
        state().mouseY = static_cast<float>(ev.motion.y);
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        // SDL also reports a touch as the mouse, marked as such.
        if (ev.button.which == SDL_TOUCH_MOUSEID) state().touchSeen = true;
        state().mouseX = static_cast<float>(ev.button.x);
        state().mouseY = static_cast<float>(ev.button.y);
        // The position must be set before this call, which copies it as the place of the button
        // event.
        setMouseButtonForTests(ev.button.button, ev.type == SDL_MOUSEBUTTONDOWN);
        break;
    // For an added device, which is a device index; for a removed one it is an instance id.
    case SDL_CONTROLLERDEVICEADDED: openPad(ev.cdevice.which); break;
    case SDL_CONTROLLERDEVICEREMOVED: closePad(ev.cdevice.which); break;
    case SDL_CONTROLLERAXISMOTION: {
        auto it = state().pads.find(ev.caxis.which);
        // Skips pads that are not open and axis numbers that would run past the array.
        if (it == state().pads.end() || ev.caxis.axis >= kAxes) break;
        // SDL's range is -32768 to 32767, so the lowest value divides to slightly below -1 and is
        // clamped.
        it->second.axes[ev.caxis.axis] = std::clamp(static_cast<float>(ev.caxis.value) / 32767.0f, -1.0f, 1.0f);
        break;
    }
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
        auto it = state().pads.find(ev.cbutton.which);
        if (it == state().pads.end() || ev.cbutton.button >= kButtons) break;
        it->second.buttons[ev.cbutton.button] = ev.type == SDL_CONTROLLERBUTTONDOWN;
        refreshPadButton(ev.cbutton.button);
        break;
    }
    default: break;
    }
}

void Input::openGamepads() {
    // Without SDL's controller subsystem there is nothing to list.
    if (!SDL_WasInit(SDL_INIT_GAMECONTROLLER)) return;
    for (int i = 0; i < SDL_NumJoysticks(); ++i) openPad(i);
}

void Input::closeGamepads() {
    // The ids are collected first because closePad erases from the map, which would break a loop
    // over it. The test pad has no controller and stays.
    std::vector<int> ids;
    for (auto& [id, pad] : state().pads)
        if (pad.controller) ids.push_back(id);
    for (int id : ids) closePad(id);
}

void Input::reset() {
    // Must come before the state is replaced, or the open controller handles would be lost.
    closeGamepads();
    state() = State{};
}

bool Input::key(std::string_view name) {
    // Uses find, so asking about a key that was never pressed adds no entry.
    auto it = state().keys.find(normalizeKey(name));
    return it != state().keys.end() && it->second.down;
}
bool Input::keyPressed(std::string_view name) {
    auto it = state().keys.find(normalizeKey(name));
    return it != state().keys.end() && it->second.pressed();
}
bool Input::keyReleased(std::string_view name) {
    auto it = state().keys.find(normalizeKey(name));
    return it != state().keys.end() && it->second.released();
}

std::vector<std::string> Input::keysPressed() {
    std::vector<std::string> out;
    // The map is unordered, so the names come in no particular order.
    for (auto& [name, e] : state().keys)
        if (e.pressed()) out.push_back(name);
    return out;
}

float Input::mouseX() { return state().mouseX; }
float Input::mouseY() { return state().mouseY; }
bool Input::mouseButton(int b) { Edge* e = mouseEdge(b); return e && e->down; }
bool Input::mouseButtonPressed(int b) { Edge* e = mouseEdge(b); return e && e->pressed(); }
bool Input::mouseButtonReleased(int b) { Edge* e = mouseEdge(b); return e && e->released(); }

// The pointer position at the button's last event, press or release, even if the mouse has moved
// since; 0 for a button out of range.
float Input::mouseButtonEventX(int b) { return mouseEdge(b) ? state().mouseEventX[static_cast<size_t>(b)] : 0; }
float Input::mouseButtonEventY(int b) { return mouseEdge(b) ? state().mouseEventY[static_cast<size_t>(b)] : 0; }

bool Input::touchSeen() { return state().touchSeen; }

bool Input::gamepadConnected() { return !state().pads.empty(); }

float Input::gamepadAxis(GamepadAxis axis) {
    float best = 0;
    for (auto& [id, pad] : state().pads) {
        const float v = pad.axes[static_cast<size_t>(axis)];
        // The axis pushed furthest on some pad wins, sign included: 0.3 and -0.8 give -0.8.
        if (std::fabs(v) > std::fabs(best)) best = v;
    }
    return best;
}
bool Input::gamepadButton(GamepadButton b) { return state().padButtons[static_cast<size_t>(b)].down; }
bool Input::gamepadButtonPressed(GamepadButton b) { return state().padButtons[static_cast<size_t>(b)].pressed(); }
bool Input::gamepadButtonReleased(GamepadButton b) { return state().padButtons[static_cast<size_t>(b)].released(); }

const char* Input::axisName(GamepadAxis axis) {
    const auto i = static_cast<size_t>(axis);
    // Values outside the table, such as Count, give an empty name.
    return i < kAxes ? kAxisNames[i] : "";
}
const char* Input::buttonName(GamepadButton button) {
    const auto i = static_cast<size_t>(button);
    return i < kButtons ? kButtonNames[i] : "";
}
std::optional<GamepadAxis> Input::parseAxis(std::string_view name) {
    // Matching ignores case, so "LeftX" finds "leftx".
    const std::string n = normalizeKey(name);
    for (size_t i = 0; i < kAxes; ++i)
        if (n == kAxisNames[i]) return static_cast<GamepadAxis>(i);
    return std::nullopt;
}
std::optional<GamepadButton> Input::parseButton(std::string_view name) {
    const std::string n = normalizeKey(name);
    for (size_t i = 0; i < kButtons; ++i)
        if (n == kButtonNames[i]) return static_cast<GamepadButton>(i);
    return std::nullopt;
}

void Input::setKeyForTests(std::string_view name, bool down) { state().keys[normalizeKey(name)].set(down); }
void Input::setMouseForTests(float x, float y) {
    state().mouseX = x;
    state().mouseY = y;
}
void Input::setMouseButtonForTests(int button, bool down) {
    Edge* e = mouseEdge(button);
    if (!e) return;
    e->set(down);
    state().mouseEventX[static_cast<size_t>(button)] = state().mouseX;
    state().mouseEventY[static_cast<size_t>(button)] = state().mouseY;
}
void Input::setFingerForTests(bool down) {
    SDL_Event ev{};
    ev.type = down ? SDL_FINGERDOWN : SDL_FINGERUP;
    ev.tfinger.x = ev.tfinger.y = 0.5f;
    ev.tfinger.pressure = down ? 1.0f : 0.0f;
    // Goes through the same path as a real touch; a finger up also marks touch as seen.
    handleEvent(&ev);
}
void Input::setGamepadAxisForTests(GamepadAxis axis, float value) {
    // The first use creates the test pad, and from then on gamepadConnected is true until reset.
    state().pads[kTestPad].axes[static_cast<size_t>(axis)] = std::clamp(value, -1.0f, 1.0f);
}
void Input::setGamepadButtonForTests(GamepadButton button, bool down) {
    state().pads[kTestPad].buttons[static_cast<size_t>(button)] = down;
    // Merges the test pad with the real ones, so a release here makes no edge while another pad
    // holds the button.
    refreshPadButton(static_cast<size_t>(button));
}

} // namespace engine
