/*
 * Moves a focus among canvas buttons from keys, d-pad and stick, and presses the focused or the
 * cancel button. Each frame update() reads the input, rebuilds the candidates from the drawn
 * layout while the ring is in use, moves the focus, then presses at most one button. lateUpdate()
 * records whether the canvas was up, and the next frame's keys count only if it was. Navigators
 * share a list of live instances and the frame of the last press, which the static queries read.
 */
#include "engine/ui/FocusNavigator.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/ui/CanvasRenderer.h"

namespace engine {
namespace {

// The gap between the two limits stops a trembling stick from pushing repeatedly: 0.6 reads as 1,
// easing to 0.4 still reads as 1, and only below 0.3 does it return to 0.
constexpr float kStickOn = 0.5f;  // the stick counts as a push past this
constexpr float kStickOff = 0.3f; // and must come back inside this before it pushes again

// Filled by the constructor and emptied by the destructor, so disabled navigators are in it too
// and callers must check for that. Being a function-local static, it exists before the first
// navigator registers.
std::vector<FocusNavigator*>& live() {
    static std::vector<FocusNavigator*> all;
    return all;
}

// Shared by all navigators. It starts at the largest value so that frame 0 does not look like a
// frame with a press.
uint64_t& pressedFrame() {
    static uint64_t frame = std::numeric_limits<uint64_t>::max();
    return frame;
}

bool anyKeyPressed(std::initializer_list<const char*> keys) {
    for (const char* k : keys)
        if (Input::keyPressed(k)) return true;
    return false;
}

bool backPressed() { return Input::keyPressed("escape") || Input::gamepadButtonPressed(GamepadButton::B); }
bool submitPressed() {
    return anyKeyPressed({"return", "keypad enter"}) || Input::gamepadButtonPressed(GamepadButton::A);
}

// -1, 0 or 1, with a band between on and off where the last reading holds.
int stickSide(float v, int last) {
    if (v > kStickOn) return 1;
    if (v < -kStickOn) return -1;
    if (std::fabs(v) < kStickOff) return 0;
    return last;
}

} // namespace

FocusNavigator::FocusNavigator() { live().push_back(this); }

FocusNavigator::~FocusNavigator() { std::erase(live(), this); }

void FocusNavigator::awake() {
    exposeField("focused", [this] {
        Button* b = focused();
        return Value(b ? b->gameObject().name() : std::string("none"));
    });
}

// Clearing upAtLastFrameEnd_ makes a navigator that is enabled again ignore keys until its next
// lateUpdate().
void FocusNavigator::onDisable() {
    focused_.reset();
    keyboardMode_ = false;
    upAtLastFrameEnd_ = false;
}

void FocusNavigator::lateUpdate() { upAtLastFrameEnd_ = !resting(); }

// Only a change from held to free stamps the frame; releasing twice changes nothing. releasedOnce_
// tells a release in frame 0 from the initial zero of releasedFrame_.
void FocusNavigator::setHold(bool on) {
    if (hold_ && !on) {
        releasedFrame_ = Time::frameCount();
        releasedOnce_ = true;
    }
    hold_ = on;
}

Button* FocusNavigator::focused() const { return focused_.get(); }

void FocusNavigator::focus(Button* button) {
    focused_ = button;
    keyboardMode_ = button != nullptr;
}

// Walks from the object up to its root, so a scope object counts as inside itself.
bool FocusNavigator::inScope(const GameObject& obj) const {
    if (scopes.empty()) return true;
    for (const Transform* t = &obj.transform(); t; t = t->parent())
        for (const auto& s : scopes)
            if (s.get() == &t->gameObject()) return true;
    return false;
}

// An empty reference among the scopes counts as inactive, so a navigator whose scope objects are
// all gone rests; one with no scopes at all never does.
bool FocusNavigator::resting() const {
    if (scopes.empty()) return false;
    return std::none_of(scopes.begin(), scopes.end(), [](const Ref<GameObject>& s) { return s && s->activeInHierarchy(); });
}

CanvasLayout FocusNavigator::layout() const {
    if (Runtime* rt = Runtime::current())
        if (auto* canvas = rt->getSystem<CanvasRenderer>()) return canvas->layout();
    // Headless: the reference canvas, so scripts move as a 1280 x 720 window would.
    return CanvasLayout(CanvasLayout::kReferenceWidth, CanvasLayout::kReferenceHeight);
}

std::vector<FocusNavigator::Candidate> FocusNavigator::candidates() const {
    std::vector<Candidate> out;
    if (resting()) return out;
    const CanvasLayout lay = layout();
    GameObject& root = transform().root().gameObject();
    const auto drawn = lay.elements({&root});
    for (const auto& e : drawn) {
        auto* b = e.object->getComponent<Button>();
        if (!b || !b->enabled() || !b->interactable || !inScope(*e.object)) continue;
        const ScreenRect& r = e.rect;
        if (r.w <= 0 || r.h <= 0) continue;
        const float cx = r.x + r.w * 0.5f, cy = r.y + r.h * 0.5f;
        if (cx < 0 || cy < 0 || cx >= lay.windowWidth() || cy >= lay.windowHeight()) continue;
        // Only what a click on its centre would press: a panel over it hides it.
        if (CanvasLayout::hitTest(drawn, cx, cy).button != b) continue;
        out.push_back({b, r});
    }
    return out;
}

// Walks the drawing order backwards, so the last drawn match wins. Unlike candidates(), it does
// not ask whether the button is covered or inside the window.
Button* FocusNavigator::frontCancel() const {
    if (resting()) return nullptr;
    GameObject& root = transform().root().gameObject();
    const auto drawn = layout().elements({&root});
    for (auto it = drawn.rbegin(); it != drawn.rend(); ++it) {
        auto* b = it->object->getComponent<Button>();
        if (b && b->cancel && b->enabled() && b->interactable && inScope(*it->object)) return b;
    }
    return nullptr;
}

// Example: moving right from a 100 x 40 button at (0, 0), one of the same size at (300, 0)
// overlaps its row and scores 300. Another at (120, 50) does not overlap and scores 120 + 2 * 50 =
// 220, yet the first wins, because being ahead is compared before the score.
Button* FocusNavigator::nearest(const std::vector<Candidate>& candidates, const ScreenRect& from, Direction dir,
                                const Button* except) {
    const float fx = from.x + from.w * 0.5f, fy = from.y + from.h * 0.5f;
    const bool vertical = dir == Direction::Up || dir == Direction::Down;
    Button* best = nullptr;
    // Buttons straight ahead (overlapping the focused one across the move) come first, the
    // nearest of them; then the rest, off-axis distance weighing double.
    bool bestAhead = false;
    float bestScore = std::numeric_limits<float>::max(), bestAcross = bestScore;
    for (const Candidate& c : candidates) {
        if (c.button == except) continue;
        const ScreenRect& r = c.rect;
        const float dx = r.x + r.w * 0.5f - fx, dy = r.y + r.h * 0.5f - fy;
        float along = 0;
        switch (dir) {
        case Direction::Right: along = dx; break;
        case Direction::Left: along = -dx; break;
        case Direction::Down: along = dy; break; // pixels: y grows down
        case Direction::Up: along = -dy; break;
        }
        if (along < 1) continue; // not that way (a pixel's slack for rounding)
        const float across = std::fabs(vertical ? dx : dy);
        const bool ahead = vertical ? (r.x < from.x + from.w && from.x < r.x + r.w)
                                    : (r.y < from.y + from.h && from.y < r.y + r.h);
        const float score = ahead ? along : along + 2 * across;
        // Scores within half a pixel count as equal, and the smaller sideways offset decides.
        const bool better = ahead != bestAhead ? ahead
                                               : (score < bestScore - 0.5f || (score < bestScore + 0.5f && across < bestAcross));
        if (!best || better) {
            best = c.button;
            bestAhead = ahead;
            bestScore = score;
            bestAcross = across;
        }
    }
    return best;
}

bool FocusNavigator::showsFocus(const Button& button) {
    for (FocusNavigator* n : live())
        if (n->isActiveAndEnabled() && n->keyboardMode_ && n->focused_.get() == &button && !n->resting()) return true;
    return false;
}

bool FocusNavigator::takesKeysNow() const {
    const uint64_t now = Time::frameCount();
    if (!isActiveAndEnabled() || hold_ || (releasedOnce_ && releasedFrame_ == now) || resting()) return false;
    return upAtLastFrameEnd_;
}

// Gives the same answer whether the caller runs before or after the navigators: one that has
// updated left its press in pressedFrame(), and one still to update is asked what it would do with
// the back key.
bool FocusNavigator::tookInputThisFrame() {
    if (pressedFrame() == Time::frameCount()) return true;
    if (!backPressed()) return false;
    for (FocusNavigator* n : live())
        if (n->lastUpdateFrame_ != Time::frameCount() && n->takesKeysNow() && n->frontCancel()) return true;
    return false;
}

void FocusNavigator::press(Button& button) {
    // Stamped before the button acts, so code run by the press already sees the input as taken.
    pressedFrame() = Time::frameCount();
    button.press();
}

void FocusNavigator::update() {
    lastUpdateFrame_ = Time::frameCount();
    // The focused button is kept, so the next direction moves on from it.
    if (Input::mouseButtonPressed(1)) keyboardMode_ = false; // the mouse took over: no ring
    if (resting()) {
        focused_.reset();
        return;
    }
    std::optional<Direction> dir;
    if (Input::keyPressed("up") || Input::gamepadButtonPressed(GamepadButton::DPadUp)) dir = Direction::Up;
    else if (Input::keyPressed("down") || Input::gamepadButtonPressed(GamepadButton::DPadDown)) dir = Direction::Down;
    else if (Input::keyPressed("left") || Input::gamepadButtonPressed(GamepadButton::DPadLeft)) dir = Direction::Left;
    else if (Input::keyPressed("right") || Input::gamepadButtonPressed(GamepadButton::DPadRight)) dir = Direction::Right;
    // The stick is followed even when the keys are not taken, so a push begun during a hold does
    // not count as new once the hold ends.
    const int sx = stickSide(Input::gamepadAxis(GamepadAxis::LeftX), stickX_);
    const int sy = stickSide(Input::gamepadAxis(GamepadAxis::LeftY), stickY_);
    // Keys and d-pad go before the stick, and on a diagonal push the horizontal side wins.
    if (!dir && sx != stickX_ && sx != 0) dir = sx > 0 ? Direction::Right : Direction::Left;
    if (!dir && sy != stickY_ && sy != 0) dir = sy > 0 ? Direction::Down : Direction::Up; // +y is down
    stickX_ = sx;
    stickY_ = sy;
    const bool keys = takesKeysNow();
    if (!keys) dir.reset();

    if (dir) keyboardMode_ = true;
    if (keyboardMode_) {
        // Done on every frame with the ring in use, not just on a move, so a vanished button is
        // replaced at once.
        const auto cands = candidates();
        auto at = std::find_if(cands.begin(), cands.end(), [&](const Candidate& c) { return c.button == focused_.get(); });
        // With nothing focused yet this holds too, so the first push only lands on the first
        // button and does not move past it.
        if (at == cands.end()) {
            // The focused button went with its screen: start again on what is shown now.
            focused_ = cands.empty() ? nullptr : cands.front().button;
        } else if (dir) {
            // At an edge nearest() gives null and the focus stays.
            if (Button* next = nearest(cands, at->rect, *dir, at->button)) focused_ = next;
        }
    }
    if (!keys) return;
    // Back goes before submit: when both are pressed, submit is dropped even if there is no cancel
    // button. Submit also needs the ring in use, so Enter does nothing after a mouse click.
    if (backPressed()) {
        if (Button* c = frontCancel()) press(*c);
    } else if (submitPressed() && keyboardMode_) {
        if (Button* b = focused_.get()) press(*b);
    }
}

} // namespace engine
