#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/EngineSystem.h"
#include "engine/ui/CanvasLayout.h"
#include "engine/ui/Color.h"

namespace engine {

struct PngImage;

class Button;

// Draws the canvas of every active root with Dear ImGui in window mode, and turns mouse or
// touch clicks into Button::press(): a click presses the button it went down and came up on.
// Window and GL context are the app's (SDL_Window* and SDL_GLContext as opaque pointers);
// ImGui's context and backends belong to this system. Without a window (tests) it draws
// nothing but still routes pointer input from Input over a window of the given size.
//
// Per frame: the app calls Input::beginFrame(), hands each SDL event to Input::handleEvent
// and to handleEvent here, runs Runtime::frame (whose render() starts the ImGui frame and
// draws the canvas; onGui may then use ImGui), then present() before swapping buffers.
class CanvasRenderer : public EngineSystem {
public:
    CanvasRenderer(void* sdlWindow, void* glContext, CanvasLayout::ScaleMode mode = CanvasLayout::ScaleMode::MatchHeight);
    ~CanvasRenderer() override;
    CanvasRenderer(const CanvasRenderer&) = delete;
    CanvasRenderer& operator=(const CanvasRenderer&) = delete;

    void handleEvent(const void* sdlEvent);
    void render() override;
    void present();
    void sceneUnloading() override;

    // The window size used without a window.
    void setHeadlessSize(float width, float height);
    // The typeface of the canvas's words: TrueType files, regular and bold (titles, buttons).
    // Loaded at the next frame with a window, at sizes fitted to its height, and loaded again
    // when the height changes, so words stay sharp at any size; a file that cannot be read
    // leaves ImGui's own font. Without a window nothing is loaded.
    void setFontFiles(const std::string& regular, const std::string& bold);
    // The pixel sizes the typeface is loaded at for a window this tall.
    static std::vector<float> fontSizesFor(float windowHeight);
    // Whether words of this size (in canvas units) use the bold face.
    static bool boldAt(float canvasSize) { return canvasSize >= kBoldFrom; }
    static constexpr float kBoldFrom = 30;
    CanvasLayout layout() const;
    // Hover and click routing from Input's mouse; render() calls it each frame.
    void routePointer(const CanvasLayout& layout);
    Button* hovered() const;
    Button* pressing() const;

    // A texture (an ImTextureID, e.g. a GL texture name) drawn for an Image's sprite.
    void setSpriteTexture(const std::string& sprite, void* textureId);
    // A decoded picture for an Image's sprite (downloaded icons); uploaded at the next frame
    // with a window. An empty picture removes it.
    static void setSpritePicture(const std::string& sprite, const PngImage& picture);

    // Immediate-mode drawing for this frame, in window pixels, over the canvas and under ImGui
    // windows; callable from any hook, drawn at present(). angleDeg turns clockwise about the
    // pivot given as fractions of the rectangle. Without a window these do nothing.
    void drawQuad(const ScreenRect& r, float pivotX, float pivotY, float angleDeg, const Color& color);
    void drawImage(void* textureId, const ScreenRect& r, float pivotX, float pivotY, float angleDeg,
                   const Color& tint = Color::white());
    void drawText(const std::string& text, float x, float y, float pixelSize, const Color& color);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace engine
