#pragma once
#include <memory>
#include <string>

class Application;
class Settings;

// The game in a window: the SDL window and GL context, the renderer and the canvas, input
// and the frame loop. Owned next to an initialised Application.
class WindowHost {
public:
    WindowHost();
    ~WindowHost();
    // Opens the window and adds the drawing systems to the application's runtime.
    bool open(Application& app, const Settings& settings, bool hidden, std::string* error);
    // One frame: input, simulation, drawing; `present` shows it (a screenshot reads first).
    void frame(float dt, bool present = true);
    bool screenshot(const std::string& path);
    // Until the window is closed; real time.
    int runUntilClosed();
    bool closed() const;
    // The line shown over the game while saved keys are waiting to be written; empty when
    // everything is saved. The frame loop retries the write every few seconds meanwhile.
    static std::string unsavedWarning();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
