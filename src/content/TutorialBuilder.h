#pragma once
#include <string>

class Tutorial;
namespace engine {
class GameObject;
}

// The tutorial's hint windows: a root object drawn over the scene's canvas, holding the
// windows (each a short hint with a blinking pointer, placed beside what it points at).
struct TutorialBuilder {
    // Where a window sits on the 1280 x 720 canvas and which side its pointer is on; x and y
    // count from the anchor (fractions of the window: 0,0 bottom left), the same point the
    // control it points at is pinned to, so the pointer stays on it at any window shape.
    enum class Side { Left, Right, Up, Down };
    struct Placement {
        float x, y, width;
        Side pointer;
        float anchorX = 0.5f, anchorY = 0.5f;
    };

    // Gives `tutorial` (on a root object) its root `mainObject` and no windows yet.
    static engine::GameObject& root(Tutorial& tutorial);
    // One inactive window under the root.
    static engine::GameObject& window(Tutorial& tutorial, const std::string& name, const std::string& hint,
                                      Placement at);
    // The blinking pointer of a hint window, at (x, y) from the window's middle, with its arrow.
    static engine::GameObject& pointer(engine::GameObject& window, float x, float y, const std::string& arrow);
    static constexpr float kPointerSize = 44;
    // The menu's windows, every type but the match's Home hint.
    static void buildMenuWindows(Tutorial& tutorial);
    // The match's tutorial: only the Home hint of the level-complete screen.
    static Tutorial& buildMatch();
};
