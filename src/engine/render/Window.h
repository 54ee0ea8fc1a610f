#pragma once
#include <functional>
#include <memory>
#include <string>

namespace engine {

// An SDL2 window with an OpenGL 3.3 core context. SDL types stay in the .cpp.
class Window {
public:
    struct Settings {
        std::string title = "derby";
        int width = 1280;
        int height = 720;
        bool vsync = true;
        bool fullscreen = false;
        bool hidden = false; // tests and screenshots need no visible window
    };
    // The event pointer is an `const SDL_Event*`, opaque here so no SDL header leaks out.
    using EventListener = std::function<void(const void* sdlEvent)>;

    explicit Window(const Settings& settings);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // False when SDL or the GL context could not be created (see error()).
    bool ok() const;
    const std::string& error() const;

    // Forwards every pending event to the listeners; a quit request sets shouldClose.
    void pollEvents();
    int addEventListener(EventListener fn);
    void removeEventListener(int id);
    void swap();
    bool shouldClose() const;
    void requestClose();

    int width() const;
    int height() const;
    void setSize(int w, int h);
    void setFullscreen(bool on);
    bool fullscreen() const;
    void setVsync(bool on);
    bool vsync() const;
    void makeCurrent();
    // The SDL_Window* and SDL_GLContext, for layers that drive SDL themselves (the canvas).
    void* nativeWindow() const;
    void* nativeContext() const;
    // Expires when the window (and its GL context, with every GL object) is destroyed, so
    // users that may outlive it skip their GL cleanup.
    std::weak_ptr<void> lifeToken() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace engine
