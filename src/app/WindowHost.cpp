#include "app/WindowHost.h"

#include <chrono>
#include <filesystem>
#include <thread>

#include "app/Application.h"
#include "app/Settings.h"
#include "content/FontFiles.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Engine.h"
#include "engine/core/QualitySettings.h"
#include "engine/input/Input.h"
#include "engine/input/InputBindings.h"
#include "engine/platform/QuitRequest.h"
#include "engine/platform/UserSettings.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Window.h"
#include "engine/store/Prefs.h"
#include "engine/ui/Color.h"
#include "engine/ui/CanvasRenderer.h"

using namespace engine;

namespace {
// A store that failed to write (disk full, locked) is tried again this often, in real time.
constexpr auto kRetryEvery = std::chrono::seconds(3);
} // namespace

struct WindowHost::Impl {
    Application* app = nullptr;
    std::chrono::steady_clock::time_point nextRetry{};
    std::unique_ptr<Window> window;
    RenderSystem* render = nullptr;
    CanvasRenderer* canvas = nullptr;
};

WindowHost::WindowHost() : impl_(std::make_unique<Impl>()) {}

WindowHost::~WindowHost() { Input::closeGamepads(); }

bool WindowHost::open(Application& app, const Settings& s, bool hidden, std::string* error) {
    Window::Settings ws;
    ws.title = "Demolition Derby";
    ws.width = s.width;
    ws.height = s.height;
    ws.vsync = s.vsync;
    ws.fullscreen = s.fullscreen;
    ws.hidden = hidden;
    impl_->window = std::make_unique<Window>(ws);
    if (!impl_->window->ok()) {
        *error = "cannot open a window: " + impl_->window->error();
        return false;
    }
    impl_->app = &app;
    Runtime& rt = app.runtime();
    impl_->render = &rt.addSystem<RenderSystem>(*impl_->window, s.quality);
    if (!impl_->render->ok()) {
        *error = "cannot start the renderer";
        return false;
    }
    impl_->canvas = &rt.addSystem<CanvasRenderer>(impl_->window->nativeWindow(), impl_->window->nativeContext());
    impl_->canvas->setFontFiles(FontFiles::find(FontFiles::kRegular), FontFiles::find(FontFiles::kBold));
    if (auto* audio = rt.getSystem<AudioSystem>()) {
        audio->setMasterVolume(s.masterVolume);
        audio->setMusicVolume(s.musicVolume);
        audio->setEffectsVolume(s.effectsVolume);
    }
    // The player's key and pad bindings: bindings.json in the data folder, written with the
    // defaults on the first run so it can be edited.
    std::string bindingsPath = app.dataDir() + "/bindings.json", bindingsError;
    if (std::filesystem::exists(bindingsPath)) {
        std::vector<std::string> warnings;
        if (auto b = InputBindings::load(bindingsPath, bindingsError, &warnings)) InputBindings::current() = *b;
        else Log::warning(bindingsError + "; using the default controls");
        for (auto& w : warnings) Log::warning(w);
    } else if (!InputBindings::current().save(bindingsPath, bindingsError)) {
        Log::warning(bindingsError);
    }
    // The settings screen's window, quality and volume changes, at once.
    UserSettings::addApplyHook([this](const UserSettings::Values& v) {
        if (!impl_->window) return;
        if (v.fullscreen != impl_->window->fullscreen()) impl_->window->setFullscreen(v.fullscreen);
        if (!v.fullscreen && (v.width != impl_->window->width() || v.height != impl_->window->height()))
            impl_->window->setSize(v.width, v.height);
        if (impl_->render && impl_->render->quality() != v.quality) impl_->render->setQuality(v.quality);
    });
    Input::openGamepads();
    impl_->window->addEventListener([this](const void* e) {
        Input::handleEvent(e);
        impl_->canvas->handleEvent(e);
    });
    return true;
}

void WindowHost::frame(float dt, bool present) {
    impl_->window->pollEvents();
    impl_->app->runtime().frame(dt);
    // Edges are cleared after the frame that saw them, not before: a key a script set
    // between two frames must reach the next one.
    Input::beginFrame();
    if (Prefs::hasUnsaved()) {
        auto now = std::chrono::steady_clock::now();
        if (now >= impl_->nextRetry) {
            impl_->nextRetry = now + kRetryEvery;
            Prefs::retryUnsaved();
        }
    }
    const std::string warning = unsavedWarning();
    if (!warning.empty())
        impl_->canvas->drawText(warning, 16, static_cast<float>(impl_->window->height()) - 36, 20, Color(1, 0.82f, 0.2f));
    impl_->canvas->present();
    if (present) impl_->window->swap();
}

bool WindowHost::screenshot(const std::string& path) {
    // Draw a fresh frame and read it before it is shown.
    frame(impl_->app->runtime().frameDelta(), false);
    bool ok = impl_->render->screenshot(path);
    impl_->window->swap();
    return ok;
}

std::string WindowHost::unsavedWarning() {
    if (!Prefs::hasUnsaved()) return {};
    const std::string& why = Prefs::lastWriteError();
    return "Progress not saved: " + (why.empty() ? std::string("the saved keys cannot be written") : why) + " (retrying)";
}

// The player closed the window, or the game asked to quit (the menu's exit question).
bool WindowHost::closed() const { return impl_->window->shouldClose() || QuitRequest::requested(); }

int WindowHost::runUntilClosed() {
    using Clock = std::chrono::steady_clock;
    auto last = Clock::now();
    while (!closed()) {
        // A frame rate the game asked for: wait out the rest of a frame that came in early.
        if (const double target = QualitySettings::targetFrameSeconds(); target > 0)
            std::this_thread::sleep_until(last + std::chrono::duration_cast<Clock::duration>(
                                                     std::chrono::duration<double>(target)));
        auto now = Clock::now();
        float dt = std::chrono::duration<float>(now - last).count();
        last = now;
        frame(dt > 0.1f ? 0.1f : dt);
    }
    return 0;
}
