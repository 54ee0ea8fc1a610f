/*
 * Lays out the canvas, sends the pointer to its buttons and paints everything through ImGui's
 * background draw list on OpenGL. A frame has two halves: render() uploads waiting pictures, opens
 * the ImGui frame, routes the pointer and records the canvas elements; present() adds the
 * CanvasDraw items and the queued commands, then submits it all. frameOpen and split carry the
 * state between the halves, so that a render() after a skipped present() can recover. Without a
 * window there is no ImGui context, yet render() still computes the layout and routes the pointer.
 */
#include "engine/ui/CanvasRenderer.h"

#include <GL/gl.h>
#include <SDL.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <filesystem>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Ref.h"
#include "engine/core/Runtime.h"
#include "engine/input/Input.h"
#include "engine/render/PngImage.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasDraw.h"
#include "engine/ui/FocusNavigator.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

namespace engine {
namespace {

ImU32 toU32(const Color& c) { return ImGui::ColorConvertFloat4ToU32(ImVec4(c.r, c.g, c.b, c.a)); }

// Alpha stays that of a, so darkening a translucent button does not change how much shows through
// it.
Color mix(const Color& a, const Color& b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a};
}

// A button without a text child still needs a label to be usable: its name without "Button".
std::string fallbackLabel(const GameObject& obj) {
    if (const Text* own = obj.getComponent<Text>(); own && own->enabled()) return {}; // it has its words
    for (Transform* child : obj.transform().children())
        if (child->gameObject().activeInHierarchy() && child->gameObject().getComponent<Text>()) return {};
    std::string name = obj.name();
    const std::string suffix = "Button";
    // "PlayButton" becomes "Play". An object named just "Button" keeps its name, because cutting
    // it would leave an empty label.
    if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
        name.resize(name.size() - suffix.size());
    return name;
}

// Words on a button (its own or a child's) are set in the bold face.
bool onButton(const GameObject& obj) {
    if (obj.getComponent<Button>()) return true;
    const Transform* parent = obj.transform().parent();
    // Looks no further than the direct parent, so words nested deeper in a button do not turn bold
    // through this test.
    return parent && parent->gameObject().getComponent<Button>();
}

// One drawQuad(), drawImage() or drawText() call, held back until flush() so that it lands over
// the canvas. A Label uses only part of rect: x and y are the top-left of the words and h is their
// pixel size.
struct Command {
    enum Kind { Quad, Picture, Label } kind;
    ScreenRect rect;
    float pivotX, pivotY, angle;
    Color color;
    void* texture = nullptr;
    std::string text;
};

} // namespace

struct CanvasRenderer::Impl {
    SDL_Window* window = nullptr;
    CanvasLayout::ScaleMode mode;
    bool frameOpen = false;
    bool split = false; // the background list is split into channels until present()
    float headlessW = CanvasLayout::kReferenceWidth, headlessH = CanvasLayout::kReferenceHeight;
    // pressing is the button the mouse went down on, until release. held is what pressing was at
    // the end of the last routing, remembered so that its held flag can be cleared.
    Ref<Button> hovered, pressing, held;
    // Texture ids by sprite name. A name that is not here is drawn as a plain shape or colour
    // instead.
    std::map<std::string, void*> sprites;
    std::vector<Command> commands;
    // The typeface, loaded for a window `bakedFor` pixels tall, at rising sizes.
    std::string regularFile, boldFile;
    int bakedFor = -1;
    bool deviceReady = false; // the GL backend made its objects (the first frame began)
    struct Face {
        float pixels;
        ImFont* font;
    };
    // Smallest size first; font() relies on this order to find the nearest larger face.
    std::vector<Face> regular, bold;

    void bakeFonts(int windowHeight);
    ImFont* font(float pixels, bool heavy) const;
    void drawElement(ImDrawList& dl, const CanvasLayout::Element& e);
    void drawText(ImDrawList& dl, const std::string& s, const ScreenRect& r, float size, Text::Align align,
                  const Color& color, bool heavy, bool shadow);
    void flush(ImDrawList& dl);
    void drawItem(ImDrawList& dl, const CanvasDraw::Item& item);
};

CanvasRenderer::CanvasRenderer(void* sdlWindow, void* glContext, CanvasLayout::ScaleMode mode)
    : impl_(std::make_unique<Impl>()) {
    impl_->mode = mode;
    impl_->window = static_cast<SDL_Window*>(sdlWindow);
    // Without a window only the state above exists, so the members that touch ImGui must check
    // window first.
    if (!impl_->window) return;
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGui::GetIO().IniFilename = nullptr; // no imgui.ini next to the binary
    ImGui::StyleColorsDark();
    ImGui_ImplSDL2_InitForOpenGL(impl_->window, glContext);
    ImGui_ImplOpenGL3_Init("#version 330");
}

CanvasRenderer::~CanvasRenderer() {
    if (!impl_->window) return;
    // A frame left open by a skipped present() is closed first. The backends then shut down before
    // the context, because they keep their data in it.
    if (impl_->frameOpen) ImGui::EndFrame();
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext();
}

void CanvasRenderer::handleEvent(const void* sdlEvent) {
    if (impl_->window && sdlEvent) ImGui_ImplSDL2_ProcessEvent(static_cast<const SDL_Event*>(sdlEvent));
}

void CanvasRenderer::setFontFiles(const std::string& regular, const std::string& bold) {
    impl_->regularFile = regular;
    impl_->boldFile = bold;
    // No window height matches -1, so the next render() bakes the new files, at a point where no
    // ImGui frame is open.
    impl_->bakedFor = -1;
}

std::vector<float> CanvasRenderer::fontSizesFor(float windowHeight) {
    // The canvas's words run from about 16 to 64 units; sizes between two of these are drawn
    // from the larger one, scaled down, which stays sharp.
    const float unit = std::max(windowHeight, 240.0f) / CanvasLayout::kReferenceHeight;
    std::vector<float> sizes;
    // A 1440 pixel window has 2 pixels per unit and gives 32, 44, 60, 84 and 128. Heights under
    // 240 count as 240, which gives 5, 7, 10, 14 and 21 and keeps the smallest face from shrinking
    // to nothing.
    for (float units : {16.0f, 22.0f, 30.0f, 42.0f, 64.0f}) sizes.push_back(std::round(units * unit));
    return sizes;
}

// Rebuilds ImGui's whole font atlas for one window height. Call it only between frames, since
// ImGui locks the atlas while a frame is open.
void CanvasRenderer::Impl::bakeFonts(int windowHeight) {
    bakedFor = windowHeight;
    ImGuiIO& io = ImGui::GetIO();
    io.Fonts->Clear();
    // Clear() has freed the fonts these lists point to, so they must be emptied with it.
    regular.clear();
    bold.clear();
    ImFont* fallback = io.Fonts->AddFontDefault();
    // The error_code overloads keep these checks from throwing. Testing first matters because
    // ImGui asserts on a font file it cannot open.
    auto readable = [](const std::string& file) {
        std::error_code ec;
        return !file.empty() && std::filesystem::is_regular_file(file, ec) && std::filesystem::file_size(file, ec) > 0;
    };
    for (const auto& [file, faces] : {std::pair{regularFile, &regular}, std::pair{boldFile, &bold}}) {
        if (!readable(file)) {
            if (!file.empty()) Log::warning("Canvas: font " + file + " cannot be read; ImGui's own font stands in");
            continue;
        }
        for (float px : fontSizesFor(static_cast<float>(windowHeight))) {
            ImFontConfig cfg;
            cfg.OversampleH = px > 40 ? 1 : 2; // large glyphs need no sub-pixel copies
            cfg.OversampleV = 1;
            if (ImFont* f = io.Fonts->AddFontFromFileTTF(file.c_str(), px, &cfg)) faces->push_back({px, f});
        }
    }
    io.FontDefault = regular.empty() ? fallback : regular[1].font;
    // Before the first frame the backend makes the texture itself.
    if (deviceReady) {
        // On a later bake the texture on the GPU still holds the old glyphs, while the atlas now
        // has new positions for them, so it has to be replaced.
        ImGui_ImplOpenGL3_DestroyFontsTexture();
        ImGui_ImplOpenGL3_CreateFontsTexture();
    }
}

ImFont* CanvasRenderer::Impl::font(float pixels, bool heavy) const {
    // Without a bold file heavy words fall back to the regular faces, and without those to ImGui's
    // current font.
    const std::vector<Face>& faces = heavy && !bold.empty() ? bold : regular;
    if (faces.empty()) return ImGui::GetFont();
    // Takes the first face that is large enough, with 3% of slack: at 720 pixels a size of 20 uses
    // the 22 face, and so does 22.5, rather than jump to 30. Beyond the largest face, that one is
    // scaled up.
    for (const Face& f : faces)
        if (f.pixels >= pixels * 0.97f) return f.font;
    return faces.back().font;
}

void CanvasRenderer::setHeadlessSize(float width, float height) {
    impl_->headlessW = width;
    impl_->headlessH = height;
}

CanvasLayout CanvasRenderer::layout() const {
    if (impl_->window) {
        // Asked anew on each call, so a resized window counts from the next layout on.
        int w = 0, h = 0;
        SDL_GetWindowSize(impl_->window, &w, &h);
        return CanvasLayout(static_cast<float>(w), static_cast<float>(h), impl_->mode);
    }
    return CanvasLayout(impl_->headlessW, impl_->headlessH, impl_->mode);
}

Button* CanvasRenderer::hovered() const { return impl_->hovered.get(); }
Button* CanvasRenderer::pressing() const { return impl_->pressing.get(); }

void CanvasRenderer::setSpriteTexture(const std::string& sprite, void* textureId) {
    if (textureId) impl_->sprites[sprite] = textureId;
    else impl_->sprites.erase(sprite);
}

// A click needs press and release on the same button, and its listeners run on release. Pressing,
// then sliding off before letting go, cancels it.
void CanvasRenderer::routePointer(const CanvasLayout& layout) {
    Runtime* rt = Runtime::current();
    if (!rt) return;
    // An ImGui window under the pointer takes it before the canvas does.
    if (impl_->window && impl_->frameOpen && ImGui::GetIO().WantCaptureMouse) {
        impl_->hovered.reset();
        // Letting go over an ImGui window ends the press without a click.
        if (Input::mouseButtonReleased(1)) impl_->pressing.reset();
        return;
    }
    // One snapshot serves all the hit tests below. It holds plain object pointers and is not read
    // again after press(), whose listeners may change the scene.
    const auto drawn = layout.elements(rt->rootObjects());
    impl_->hovered = CanvasLayout::hitTest(drawn, Input::mouseX(), Input::mouseY()).button;
    // Tests where the pointer was when the button went down or up, not where it is now, so a fast
    // movement within a frame does not move the click.
    auto buttonAtEvent = [&] {
        return CanvasLayout::hitTest(drawn, Input::mouseButtonEventX(1), Input::mouseButtonEventY(1)).button;
    };
    // Press comes before release, so a click that starts and ends within one frame still works.
    if (Input::mouseButtonPressed(1)) impl_->pressing = buttonAtEvent();
    if (Input::mouseButtonReleased(1)) {
        Button* target = impl_->pressing.get();
        // Cleared before the listeners run, so pressing() is already null for the code they call.
        impl_->pressing.reset();
        if (target && target == buttonAtEvent()) target->press();
    }
    // Held: pressed and the pointer still on it (the on-screen pedals read this).
    if (Button* last = impl_->held.get(); last && last != impl_->pressing.get()) last->setHeld(false);
    // Sliding off turns the flag off but keeps the press, so sliding back on turns it on again.
    if (Button* p = impl_->pressing.get()) p->setHeld(Input::mouseButton(1) && impl_->hovered.get() == p);
    impl_->held = impl_->pressing;
}

namespace {
// Pictures waiting for a GL context, and the textures made of them, by sprite name.
std::map<std::string, PngImage>& pendingPictures() {
    static std::map<std::string, PngImage> p;
    return p;
}
std::map<std::string, GLuint>& pictureTextures() {
    static std::map<std::string, GLuint> t;
    return t;
}
} // namespace

// Needs no GL context, as the upload waits for a render() with a window. A second picture for the
// same name before then replaces the first, and one with empty rgba removes the texture.
void CanvasRenderer::setSpritePicture(const std::string& sprite, const PngImage& picture) {
    pendingPictures()[sprite] = picture;
}

void CanvasRenderer::render() {
    if (impl_->window) {
        for (auto& [name, pic] : pendingPictures()) {
            // A new name starts at 0, which is no texture in GL, so one is generated below; a
            // known name keeps its id and only gets new pixels.
            GLuint& id = pictureTextures()[name];
            if (pic.rgba.empty()) {
                if (id) glDeleteTextures(1, &id);
                id = 0;
                setSpriteTexture(name, nullptr);
                continue;
            }
            if (!id) glGenTextures(1, &id);
            glBindTexture(GL_TEXTURE_2D, id);
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, pic.width, pic.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pic.rgba.data());
            // GL's default minifying filter expects mipmaps. None are made here, so without this
            // line the texture would be incomplete and would not show.
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            setSpriteTexture(name, reinterpret_cast<void*>(static_cast<intptr_t>(id)));
        }
        pendingPictures().clear();
        if (impl_->frameOpen) ImGui::EndFrame(); // present() was skipped last frame
        impl_->split = false;
        int w = 0, h = 0;
        SDL_GetWindowSize(impl_->window, &w, &h);
        // Must stay after EndFrame() and before NewFrame(), while the atlas is unlocked. Only the
        // height matters, because the font sizes follow it alone, and a window reporting height 0
        // keeps its faces.
        if (h > 0 && h != impl_->bakedFor && !(impl_->regularFile.empty() && impl_->boldFile.empty())) impl_->bakeFonts(h);
        ImGui_ImplOpenGL3_NewFrame();
        // The first backend NewFrame() creates its GL objects, font texture included; from here on
        // bakeFonts() has to replace that texture itself.
        impl_->deviceReady = true;
        ImGui_ImplSDL2_NewFrame();
        ImGui::NewFrame();
        impl_->frameOpen = true;
    }
    const CanvasLayout lay = layout();
    // Comes after NewFrame(), which updates WantCaptureMouse. This and the layout handed to
    // CanvasDraw also happen without a window.
    routePointer(lay);
    Runtime* rt = Runtime::current();
    if (rt)
        if (auto* draw = rt->getSystem<CanvasDraw>()) draw->setLayout(lay);
    if (!impl_->window || !rt) return;
    ImDrawList& dl = *ImGui::GetBackgroundDrawList();
    // Channel 0 takes the immediate pictures under the canvas, 2 those over it (at present()).
    dl.ChannelsSplit(3);
    // The elements are recorded now, though the pictures beneath them arrive only at present();
    // merging joins the channels by number, not by time.
    dl.ChannelsSetCurrent(1);
    impl_->split = true;
    // Drawn after the press, so a button that opened a panel shows it this frame.
    for (const auto& e : lay.elements(rt->rootObjects())) impl_->drawElement(dl, e);
}

void CanvasRenderer::present() {
    if (!impl_->window || !impl_->frameOpen) {
        // Nothing can be shown, so the queue is dropped rather than kept for a later frame.
        impl_->commands.clear();
        return;
    }
    ImDrawList& dl = *ImGui::GetBackgroundDrawList();
    const CanvasDraw* draw = Runtime::current() ? Runtime::current()->getSystem<CanvasDraw>() : nullptr;
    if (impl_->split) dl.ChannelsSetCurrent(0);
    // Going through the list once per layer keeps the order in which pictures were added within
    // that layer.
    if (draw)
        for (const CanvasDraw::Item& item : draw->items())
            if (item.layer == CanvasDraw::Layer::UnderCanvas) impl_->drawItem(dl, item);
    if (impl_->split) dl.ChannelsSetCurrent(2);
    if (draw)
        for (const CanvasDraw::Item& item : draw->items())
            if (item.layer == CanvasDraw::Layer::OverCanvas) impl_->drawItem(dl, item);
    // Goes into the top channel after the items there, so queued quads, images and labels cover
    // both the canvas and the immediate pictures.
    impl_->flush(dl);
    if (impl_->split) dl.ChannelsMerge();
    impl_->split = false;
    ImGui::Render();
    // ImGui::Render() has ended the frame; a flag left set would make the next render() end it a
    // second time.
    impl_->frameOpen = false;
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
}

// Forgets the buttons of the scene that is going, so a press begun there cannot become a click
// later.
void CanvasRenderer::sceneUnloading() {
    impl_->hovered.reset();
    impl_->pressing.reset();
}

void CanvasRenderer::drawQuad(const ScreenRect& r, float pivotX, float pivotY, float angleDeg, const Color& color) {
    if (impl_->window) impl_->commands.push_back({Command::Quad, r, pivotX, pivotY, angleDeg, color, nullptr, {}});
}

void CanvasRenderer::drawImage(void* textureId, const ScreenRect& r, float pivotX, float pivotY, float angleDeg,
                               const Color& tint) {
    // A null texture queues nothing, not even a rectangle in the tint.
    if (impl_->window && textureId)
        impl_->commands.push_back({Command::Picture, r, pivotX, pivotY, angleDeg, tint, textureId, {}});
}

void CanvasRenderer::drawText(const std::string& text, float x, float y, float pixelSize, const Color& color) {
    if (impl_->window)
        impl_->commands.push_back({Command::Label, {x, y, 0, pixelSize}, 0, 0, 0, color, nullptr, text});
}

void CanvasRenderer::Impl::flush(ImDrawList& dl) {
    for (const Command& c : commands) {
        const auto p = CanvasLayout::rotatedCorners(c.rect, c.pivotX, c.pivotY, c.angle);
        const ImVec2 a(p[0].x, p[0].y), b(p[1].x, p[1].y), cc(p[2].x, p[2].y), d(p[3].x, p[3].y);
        switch (c.kind) {
        case Command::Quad: dl.AddQuadFilled(a, b, cc, d, toU32(c.color)); break;
        case Command::Picture:
            // The texture corners follow the order of rotatedCorners(), top-left first and then
            // clockwise, so the image turns with its quad.
            dl.AddImageQuad(static_cast<ImTextureID>(c.texture), a, b, cc, d, ImVec2(0, 0), ImVec2(1, 0), ImVec2(1, 1),
                            ImVec2(0, 1), toU32(c.color));
            break;
        case Command::Label:
            dl.AddText(font(c.rect.h, false), c.rect.h, ImVec2(c.rect.x, c.rect.y), toU32(c.color), c.text.c_str());
            break;
        }
    }
    commands.clear();
}

void CanvasRenderer::Impl::drawItem(ImDrawList& dl, const CanvasDraw::Item& item) {
    const ImU32 col = toU32(item.color());
    if (!item.picture.sprite.empty()) {
        if (auto tex = sprites.find(item.picture.sprite); tex != sprites.end()) {
            const auto p = CanvasLayout::rotatedCorners(item.rect, item.pivotX, item.pivotY, item.angle);
            dl.AddImageQuad(static_cast<ImTextureID>(tex->second), ImVec2(p[0].x, p[0].y), ImVec2(p[1].x, p[1].y),
                            ImVec2(p[2].x, p[2].y), ImVec2(p[3].x, p[3].y), ImVec2(0, 0), ImVec2(1, 0), ImVec2(1, 1),
                            ImVec2(0, 1), col);
            return;
        }
    }
    // One segment for every two pixels of width, within limits: 100 pixels give 50, while tiny
    // circles keep 12 and huge ones stop at 64.
    const int segments = std::clamp(static_cast<int>(item.rect.w * 0.5f), 12, 64);
    const std::vector<Vector2> outline = CanvasDraw::outline(item, segments);
    std::vector<ImVec2> points;
    points.reserve(outline.size());
    for (const Vector2& v : outline) points.emplace_back(v.x, v.y);
    if (item.picture.shape == CanvasDraw::Shape::Ring) {
        // A fraction of the width, but at least a pixel so that small rings stay visible: 0.05 of
        // 100 pixels is a 5 pixel line, centred on the circle.
        const float thick = std::max(1.0f, item.picture.thickness * item.rect.w);
        dl.AddPolyline(points.data(), static_cast<int>(points.size()), col, ImDrawFlags_Closed, thick);
    } else {
        // ImGui fills only convex shapes correctly and wants clockwise points for smooth edges;
        // outline() provides both.
        dl.AddConvexPolyFilled(points.data(), static_cast<int>(points.size()), col);
        if (item.picture.edge.a > 0)
            dl.AddPolyline(points.data(), static_cast<int>(points.size()), toU32(item.edgeColor()), ImDrawFlags_Closed,
                           std::max(1.0f, item.picture.thickness * item.rect.w));
    }
}

void CanvasRenderer::Impl::drawText(ImDrawList& dl, const std::string& s, const ScreenRect& r, float size,
                                    Text::Align align, const Color& color, bool heavy, bool shadow) {
    if (s.empty() || size <= 0 || color.a <= 0) return;
    ImFont* face = font(size, heavy);
    ImVec2 extent = face->CalcTextSizeA(size, FLT_MAX, 0, s.c_str());
    // Words wider than their box shrink to fit it rather than spill over their neighbours.
    if (r.w > 0 && extent.x > r.w) {
        // Width grows in step with size, so one correction is enough: words 250 wide at size 20 in
        // a box of 200 drop to size 16. A box of zero width sets no limit.
        size *= r.w / extent.x;
        extent = face->CalcTextSizeA(size, FLT_MAX, 0, s.c_str());
    }
    float x = r.x;
    if (align == Text::Align::Center) x = r.x + (r.w - extent.x) * 0.5f;
    if (align == Text::Align::Right) x = r.x + r.w - extent.x;
    const float y = r.y + (r.h - extent.y) * 0.5f;
    x = std::round(x);
    if (shadow) {
        // Light words over the 3D picture get a soft dark edge, so they read on sky and sand.
        const float off = std::max(1.0f, std::round(size / 16));
        // Tied to the words' own alpha, so the shadow fades with them. It is drawn first to lie
        // beneath them, offset by a sixteenth of the size: 3 pixels at size 48.
        const ImU32 dark = toU32(Color(0, 0, 0, 0.6f * color.a));
        dl.AddText(face, size, ImVec2(x + off, y + off), dark, s.c_str());
    }
    dl.AddText(face, size, ImVec2(x, y), toU32(color), s.c_str());
}

// Paints one element from back to front: the button or else the image, then the object's own text
// on top. Disabled components count as absent.
void CanvasRenderer::Impl::drawElement(ImDrawList& dl, const CanvasLayout::Element& e) {
    const GameObject& obj = *e.object;
    const float scale = e.unit;
    const ScreenRect& r = e.rect;
    const ImVec2 min(r.x, r.y), max(r.x + r.w, r.y + r.h);
    Image* image = obj.getComponent<Image>();
    if (image && !image->enabled()) image = nullptr;
    Button* button = obj.getComponent<Button>();
    if (button && !button->enabled()) button = nullptr;

    if (button) {
        // An Image beside a Button lends only its colour here; its sprite and fillAmount are used
        // just when there is no enabled button.
        Color base = image ? image->color : Color(0.85f, 0.85f, 0.85f, 1);
        // The first match wins, so a button that is not interactable stays grey even under the
        // pointer.
        if (!button->interactable) base = Color(0.5f, 0.5f, 0.5f, base.a * 0.6f);
        else if (pressing.get() == button) base = mix(base, Color::black(), 0.3f);
        else if (hovered.get() == button) base = mix(base, Color::black(), 0.12f);
        // A quarter of the height, up to 12 units: at scale 1 a button 40 pixels high gets 10 and
        // one of 80 gets 12.
        const float rounding = std::min(r.h * 0.25f, 12 * scale);
        dl.AddRectFilled(min, max, toU32(base), rounding);
        dl.AddRect(min, max, toU32(Color(0, 0, 0, 0.5f * base.a)), rounding, 0, std::max(1.0f, scale));
        if (FocusNavigator::showsFocus(*button)) {
            // The keyboard's and the pad's place: a bright ring just outside the button.
            const float w = std::max(2.0f, 4 * scale), gap = w * 0.5f + std::max(1.0f, 2 * scale);
            dl.AddRectFilled(min, max, toU32(Color(1, 1, 1, 0.18f)), rounding);
            dl.AddRect(ImVec2(min.x - gap, min.y - gap), ImVec2(max.x + gap, max.y + gap), toU32(Color(1, 0.85f, 0.1f, 1)),
                       rounding + gap, 0, w);
        }
        // Empty when the button has words of its own or on a child, and drawText() then does
        // nothing.
        const std::string label = fallbackLabel(obj);
        const Color ink = button->interactable ? Color(0.1f, 0.1f, 0.1f, 1) : Color(0.3f, 0.3f, 0.3f, 1);
        drawText(dl, label, r, 20 * scale, Text::Align::Center, ink, true, false);
    } else if (image) {
        const float fill = std::clamp(image->fillAmount, 0.0f, 1.0f);
        // Filling runs from the left, and the texture is cut at the same fraction, so a fillAmount
        // of 0.25 shows the left quarter of the sprite instead of squeezing all of it in.
        const ImVec2 fillMax(r.x + r.w * fill, r.y + r.h);
        auto tex = sprites.find(image->sprite);
        if (fill > 0 && tex != sprites.end())
            dl.AddImage(static_cast<ImTextureID>(tex->second), min, fillMax, ImVec2(0, 0), ImVec2(fill, 1), toU32(image->color));
        else if (fill > 0 && image->color.a > 0)
            dl.AddRectFilled(min, fillMax, toU32(image->color));
    }
    // Bright words, whose channels add up to more than 1.5, get the shadow: white has 3, and a mid
    // grey of exactly 0.5 each goes without.
    if (Text* text = obj.getComponent<Text>(); text && text->enabled())
        drawText(dl, text->text, r, text->fontSize * scale, text->align, text->color,
                 boldAt(text->fontSize) || onButton(obj), text->color.r + text->color.g + text->color.b > 1.5f);
}

} // namespace engine
