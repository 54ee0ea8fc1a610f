/*
 * Builds event names from the mode and level numbers and appends them to one process-wide journal,
 * which an optional uploader sends on. operation maps a name to one of the six progress calls, and
 * those write through event. start attaches the data folder and the uploader, update drives the
 * uploader, and stop takes both away.
 */
#include "game/services/Analytics.h"

#include "engine/core/Log.h"
#include "game/state/Operations.h"

namespace {

// Members are destroyed in reverse order, so the uploader goes before the journal it was built on.
struct State {
    engine::EventJournal journal{"analytics"};
    std::unique_ptr<engine::EventUploader> uploader;
};

// Built on first use, so events logged before start() already have a journal.
State& state() {
    static State s;
    return s;
}

bool validMode(int m) { return m >= 1 && m <= 4; }

std::string modeEvent(int mode, const char* suffix) { return "mode_" + std::to_string(mode) + suffix; }

// A missing argument reads as 0, which fails validMode, so LevelStart with no arguments logs
// nothing.
int arg(const engine::Args& args, size_t i) { return i < args.size() ? args[i].asInt() : 0; }

} // namespace

bool Analytics::operation(const std::string& op, const engine::Args& args) {
    if (op == Operations::LevelStart) LevelStart(arg(args, 0), arg(args, 1));
    else if (op == Operations::LevelWinAnalytics) LevelWinAnalytics(arg(args, 0), arg(args, 1));
    else if (op == Operations::LevelFailAnalytics) LevelFailAnalytics(arg(args, 0), arg(args, 1));
    else if (op == Operations::modeselectionAnalytics) modeselectionAnalytics(arg(args, 0));
    else if (op == Operations::Onpausepressed) Onpausepressed(arg(args, 0), arg(args, 1));
    else if (op == Operations::backToHome) backToHome(arg(args, 0), arg(args, 1));
    else return false;
    return true;
}

void Analytics::LevelStart(int mode, int level) {
    if (validMode(mode)) event(modeEvent(mode, "_s"), {{"level_no_", level}});
}

void Analytics::LevelWinAnalytics(int mode, int level) {
    if (validMode(mode)) event(modeEvent(mode, "_win"), {{"level_no_win", level}});
}

void Analytics::LevelFailAnalytics(int mode, int level) {
    if (validMode(mode)) event(modeEvent(mode, "_fail"), {{"level_no_fail", level}});
}

void Analytics::modeselectionAnalytics(int number) { event("mode_slected_" + std::to_string(number)); }

void Analytics::Onpausepressed(int mode, int level) {
    event("pausepressed_mode_" + std::to_string(mode) + "_level_" + std::to_string(level));
}

void Analytics::backToHome(int mode, int level) {
    event("back_home_mode_" + std::to_string(mode) + "_level_" + std::to_string(level));
}

void Analytics::event(const std::string& name, const Fields& fields) { state().journal.append(name, fields); }

void Analytics::start(const std::string& dataDir, bool collect, const std::string& url,
                      engine::EventUploader::Transport transport) {
    State& s = state();
    // Dropped before the journal is closed or reopened; both early returns below therefore leave
    // no uploader.
    s.uploader.reset();
    s.journal.setEnabled(collect);
    if (!collect) {
        s.journal.close();
        return;
    }
    std::string why;
    if (!s.journal.open(dataDir, &why)) {
        engine::Log::warning(why + " (analytics events are held in memory)");
        return;
    }
    if (!url.empty()) s.uploader = std::make_unique<engine::EventUploader>(s.journal, url, std::move(transport));
}

void Analytics::update(double realSeconds) {
    // Does nothing while there is no uploader.
    if (auto* u = state().uploader.get()) u->update(realSeconds);
}

void Analytics::stop() {
    State& s = state();
    s.uploader.reset();
    s.journal.close();
    s.journal.setEnabled(false); // drops what is held
    // Without this, events after stop() would be dropped instead of held.
    s.journal.setEnabled(true);
}

engine::EventJournal& Analytics::journal() { return state().journal; }
// Null until start() has opened the journal and been given an address, and again after stop().
engine::EventUploader* Analytics::uploader() { return state().uploader.get(); }
