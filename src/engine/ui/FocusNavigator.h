#pragma once
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasLayout.h"

namespace engine {

// Keyboard and gamepad use of the buttons of the canvas it sits on. The arrows, the d-pad
// and the left stick move the focus to the nearest button in that direction on screen;
// Enter (either one) and the pad's A press the focused button; Esc and the pad's B press
// the frontmost active cancel button, the way back of the front screen. A button counts
// while it is active, interactable and where a click on its centre would press it (a panel
// drawn over it hides it). Nothing is focused until a direction is used, so mouse players
// never see the ring; when the focused button goes away (its screen was left), the focus
// moves to the first button of what is shown now.
class FocusNavigator : public Component {
    DERBY_COMPONENT(FocusNavigator)
public:
    enum class Direction { Up, Down, Left, Right };
    struct Candidate {
        Button* button;
        ScreenRect rect;
    };

    // When not empty, only buttons under these objects count, and the navigator rests while
    // none of them is active (the match's panels: the arrows drive until one is up).
    std::vector<Ref<GameObject>> scopes;

    // A screen that reads keys itself (waiting for a key to bind) holds the navigator; the
    // frame it lets go is still skipped, so the key it took is not used twice.
    void setHold(bool on);
    bool held() const { return hold_; }

    Button* focused() const;
    void focus(Button* button);

    // The buttons that count now, in drawing order, with their rectangles in window pixels.
    std::vector<Candidate> candidates() const;
    // The frontmost active cancel button under this canvas (within the scopes), or null.
    Button* frontCancel() const;
    // The nearest candidate from `from` in `dir`, or null at an edge. Off-axis distance
    // weighs double, so a move goes to the row or column it points at.
    static Button* nearest(const std::vector<Candidate>& candidates, const ScreenRect& from, Direction dir,
                           const Button* except = nullptr);

    // Whether some navigator shows this button as focused (the canvas draws its ring).
    static bool showsFocus(const Button& button);
    // Whether a navigator pressed a button this frame, or would take this frame's Esc or B;
    // others that read the same keys (the match's pause key) stand aside then.
    static bool tookInputThisFrame();

    FocusNavigator();
    ~FocusNavigator() override;
    void awake() override;
    void onDisable() override;
    void update() override;
    void lateUpdate() override;

private:
    bool inScope(const GameObject& obj) const;
    // Whether this frame's keys reach this navigator (it is up, not held, not just woken).
    bool takesKeysNow() const;
    bool resting() const;
    CanvasLayout layout() const;
    void press(Button& button);

    Ref<Button> focused_;
    bool hold_ = false;
    uint64_t releasedFrame_ = 0;
    bool releasedOnce_ = false;
    bool keyboardMode_ = false; // a direction was used since the last mouse click
    // Keys count once the canvas (or one of its scopes) was up at the end of a frame, so the
    // key that opened a screen this frame does not also act on it, whoever opened it first.
    bool upAtLastFrameEnd_ = false;
    uint64_t lastUpdateFrame_ = 0;
    int stickX_ = 0, stickY_ = 0; // the stick's last direction, so one push moves once
};

} // namespace engine
