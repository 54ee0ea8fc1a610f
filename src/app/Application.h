#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "app/Settings.h"
#include "engine/core/Runtime.h"
#include "engine/store/KeyStore.h"

struct AppOptions {
    std::string dataDir;        // empty: the user's data folder
    std::string contentDir;     // empty: the installed content, found from the executable
    uint64_t seed = 1;
    float frameDelta = 1.0f / 60.0f;
    bool logToStderr = true;
    bool deviceAudio = false; // an SDL audio device instead of the silent recorder
    bool openLinks = false;   // links go to the desktop's opener instead of being recorded
};

// One running game: content, data folder, log file, saved keys, settings, runtime and scenes.
class Application {
public:
    Application();
    ~Application();
    // Returns false with a message fit for the user (file and reason named).
    bool init(const AppOptions& options, std::string* error);
    // Runs the start-up scene as the game does when it is launched.
    void start();
    engine::Runtime& runtime() { return *runtime_; }
    const std::string& dataDir() const { return dataDir_; }
    const std::string& contentDir() const { return contentDir_; }
    engine::KeyStore& store() { return *store_; }
    // settings-user.json as loaded at init and as the game's settings screen changed it.
    Settings& settings() { return settings_; }

private:
    std::string dataDir_;
    std::string contentDir_;
    bool contentInstalled_ = false;
    std::unique_ptr<engine::KeyStore> store_;
    Settings settings_;
    std::unique_ptr<engine::Runtime> runtime_;
};
