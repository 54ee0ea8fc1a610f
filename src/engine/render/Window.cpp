/*
 * Owns an SDL window and its OpenGL context, and passes SDL's events on to registered listeners.
 * The constructor builds in stages and stops at the first failure, leaving an error text and ok()
 * false. Later calls test for the window or context they need, so they do nothing on a half-built
 * object. The close flag, once raised by an event or by request, stays raised.
 */
#include "engine/render/Window.h"

#include <SDL.h>

#include <map>

#include "engine/core/Log.h"

namespace engine {

struct Window::Impl {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    bool ok = false;
    bool sdlStarted = false;
    // The number is never read; only the lifetime counts. It goes with Impl, after the destructor
    // body has deleted the context.
    std::shared_ptr<int> life = std::make_shared<int>(0);
    bool close = false;
    bool vsync = true;
    bool fullscreen = false;
    std::string error;
    int nextId = 1;
    std::map<int, EventListener> listeners;
};

Window::Window(const Settings& s) : impl_(std::make_unique<Impl>()) {
    // Subsystem init is counted by SDL, so audio may share it.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        impl_->error = std::string("SDL video: ") + SDL_GetError();
        Log::error(impl_->error);
        return;
    }
    impl_->sdlStarted = true;
    // SDL applies these when the window and context are created, so they must be set before both.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE;
    if (s.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    if (s.hidden) flags |= SDL_WINDOW_HIDDEN;
    impl_->window = SDL_CreateWindow(s.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, s.width,
                                     s.height, flags);
    if (!impl_->window) {
        impl_->error = std::string("SDL window: ") + SDL_GetError();
        Log::error(impl_->error);
        return;
    }
    impl_->context = SDL_GL_CreateContext(impl_->window);
    if (!impl_->context) {
        impl_->error = std::string("OpenGL 3.3 context: ") + SDL_GetError();
        Log::error(impl_->error);
        return;
    }
    impl_->fullscreen = s.fullscreen;
    // Needs the context just created, which SDL has also made current; the swap interval applies
    // to the current context.
    setVsync(s.vsync);
    impl_->ok = true;
}

Window::~Window() {
    // Reverse order of creation, each step only if the constructor reached it. The subsystem quit
    // must match a successful init, or it would take away a count that another user of SDL holds.
    if (impl_->context) SDL_GL_DeleteContext(impl_->context);
    if (impl_->window) SDL_DestroyWindow(impl_->window);
    if (impl_->sdlStarted) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

bool Window::ok() const { return impl_->ok; }
const std::string& Window::error() const { return impl_->error; }

void Window::pollEvents() {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        if (e.type == SDL_QUIT) impl_->close = true;
        if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE) impl_->close = true;
        // Copy: a listener may remove itself.
        auto listeners = impl_->listeners;
        // Called in order of id, oldest first. The event is overwritten by the next poll, so a
        // listener must copy what it wants to keep.
        for (auto& [id, fn] : listeners) fn(&e);
    }
}

int Window::addEventListener(EventListener fn) {
    int id = impl_->nextId++;
    impl_->listeners[id] = std::move(fn);
    return id;
}

void Window::removeEventListener(int id) { impl_->listeners.erase(id); }

void Window::swap() {
    if (impl_->window) SDL_GL_SwapWindow(impl_->window);
}

bool Window::shouldClose() const { return impl_->close; }
void Window::requestClose() { impl_->close = true; }

int Window::width() const {
    int w = 0, h = 0;
    if (impl_->window) SDL_GL_GetDrawableSize(impl_->window, &w, &h);
    return w;
}

int Window::height() const {
    int w = 0, h = 0;
    if (impl_->window) SDL_GL_GetDrawableSize(impl_->window, &w, &h);
    return h;
}

void Window::setSize(int w, int h) {
    if (impl_->window) SDL_SetWindowSize(impl_->window, w, h);
}

void Window::setFullscreen(bool on) {
    if (!impl_->window) return;
    // The flag follows only a successful switch, so after a failure fullscreen() still reports the
    // earlier mode.
    if (SDL_SetWindowFullscreen(impl_->window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0) impl_->fullscreen = on;
}

bool Window::fullscreen() const { return impl_->fullscreen; }

void Window::setVsync(bool on) {
    if (!impl_->context) return;
    // Adaptive first when asked for vsync; plain vsync as the fallback.
    if (on) {
        // Interval -1 lets a late frame swap at once instead of waiting for the next refresh; SDL
        // returns nonzero where that is unsupported.
        if (SDL_GL_SetSwapInterval(-1) != 0) SDL_GL_SetSwapInterval(1);
    } else {
        SDL_GL_SetSwapInterval(0);
    }
    impl_->vsync = on;
}

bool Window::vsync() const { return impl_->vsync; }

void Window::makeCurrent() {
    if (impl_->window && impl_->context) SDL_GL_MakeCurrent(impl_->window, impl_->context);
}

std::weak_ptr<void> Window::lifeToken() const { return impl_->life; }

void* Window::nativeWindow() const { return impl_->window; }
void* Window::nativeContext() const { return impl_->context; }

} // namespace engine
