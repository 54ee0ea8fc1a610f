#pragma once
#include <memory>
#include <string>

#include "engine/core/Value.h"
#include "engine/net/EventUploader.h"
#include "engine/platform/EventJournal.h"

// The game's play-progress events: each call becomes a named event in analytics.jsonl of
// the data folder and, when an address is set, is sent on by the uploader. Calls made before
// start() are held and written once the data folder is known. With collection off nothing
// is written or sent.
class Analytics {
public:
    using Fields = engine::EventJournal::Fields;

    // The six operations the ads facade passes on by name, with their arguments unchanged;
    // false when `operation` is not one of them.
    static bool operation(const std::string& operation, const engine::Args& args);

    // Mode numbers 1..4 (derby, shooting, flag, VS); anything else sends nothing.
    static void LevelStart(int mode, int level);
    static void LevelWinAnalytics(int mode, int level);
    static void LevelFailAnalytics(int mode, int level);
    static void modeselectionAnalytics(int number);
    // These two take the saved mode selection as it is (0..3).
    static void Onpausepressed(int mode, int level);
    static void backToHome(int mode, int level);

    // Any named event.
    static void event(const std::string& name, const Fields& fields = {});

    // The application's, once the data folder and settings are known. An empty `url` sends
    // nothing.
    static void start(const std::string& dataDir, bool collect, const std::string& url,
                      engine::EventUploader::Transport transport = engine::EventUploader::httpClient());
    // Drives the uploader; `realSeconds` from a clock that runs while the game is paused.
    static void update(double realSeconds);
    // Closes the file, drops the uploader and what is held; later calls are held again.
    static void stop();

    static engine::EventJournal& journal();
    static engine::EventUploader* uploader();
};
