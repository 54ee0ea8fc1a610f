/*
 * Turns the command line into one of the game's ways to run: in a window, as an automation script,
 * or as one headless match. The arguments are parsed into a single Cli value first, and main then
 * branches on its command, so a malformed command line is reported before an Application exists.
 * Each branch builds its own Application and goes on only if init succeeds. Where a window may
 * open, its host is declared before the Application so that it is destroyed after it. Results and
 * help go to stdout and errors to stderr, which keeps the JSON output readable by another program.
 */
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/Application.h"
#include "app/ScriptRunner.h"
#include "app/Settings.h"
#include "app/SimRunner.h"
#include "app/WindowHost.h"
#include "engine/core/Engine.h"
#include "engine/ui/Button.h"

namespace {

// Printed to stdout for help, and to stderr after a bad command line. It repeats values held
// elsewhere, such as the 900-second limit in SimRunner::Options and the exit codes returned below,
// so they have to be changed together.
const char* kUsage =
    "derby - a demolition-derby vehicle-combat game\n"
    "\n"
    "Usage:\n"
    "  derby [play] [OPTIONS]        start the game in a window (a headless demo match without\n"
    "                                a display, or with --headless)\n"
    "  derby script FILE [OPTIONS]   run an automation script (headless, or --window); JSON lines out,\n"
    "                                exit 1 on a failed expectation, 2 on a bad script\n"
    "  derby sim [SIM OPTIONS]       one match headless to its end; prints one JSON result line\n"
    "                                (outcome, game seconds, kills, coins, keys changed, hash)\n"
    "  derby --help                  this text\n"
    "\n"
    "Options:\n"
    "  --data-dir DIR   folder for saved keys and the log (default $XDG_DATA_HOME/derby\n"
    "                   or ~/.local/share/derby)\n"
    "  --content-dir DIR\n"
    "                   folder of the game's vehicles, arenas and levels (default the installed\n"
    "                   one, <exe dir>/../share/derby/data or <exe dir>/data)\n"
    "  --seed N         seed of the game's random generator (default 1)\n"
    "  --quiet          no log lines on stderr (the log file still gets them)\n"
    "  --window         (script) run in a window: frames are drawn, screenshot works\n"
    "  --headless       (play) no window even when a display is there\n"
    "\n"
    "Sim options (unset ones come from the saved keys):\n"
    "  --mode M         0 Derby, 1 Shooting, 2 Flag, 3 VS\n"
    "  --level L        level index within the mode\n"
    "  --vehicle V      garage vehicle index\n"
    "  --arena A        arena index (Flag and VS)\n"
    "  --players N      Flag: the player and up to five opponents (\"PlayerCount\")\n"
    "  --autopilot      the player's vehicle is driven by the AI\n"
    "  --limit SECONDS  game-time limit of the match (default 900)\n"
    "  --watch-intro    a level's intro plays to its end (else skipped as soon as offered)\n"
    "\n"
    "Exit codes: 0 done; 1 (script) an expectation failed; 2 bad command line or script;\n"
    "  3 the game could not start (data folder, saved keys, content);\n"
    "  4 (sim, headless play) the match ran but saved keys could not be written (\"error\" in the JSON)\n"
    "\n";

// The match ran, but its outcome is not (all) on disk.
constexpr int kExitNotSaved = 4;

// What parseCli fills in. The defaults describe a bare `derby`: play, with no sim option set, so
// the match comes from the saved keys. `window` is read by the script command and `headless` by
// play; the other commands accept these flags without acting on them.
struct Cli {
    std::string command = "play";
    std::vector<std::string> positional;
    AppOptions options;
    SimRunner::Options sim;
    bool window = false;
    bool headless = false;
};

// Accepts 0 to 1000000 and leaves `out` untouched on failure. The whole text has to be a number:
// "12x" stops at the x and is refused. A value too big for long comes back from strtol as
// LONG_MAX, which the upper bound refuses too, so errno needs no look here.
bool parseInt(const char* v, int& out) {
    char* end = nullptr;
    long n = std::strtol(v, &end, 10);
    if (*v == 0 || *end || n < 0 || n > 1000000) return false;
    out = static_cast<int>(n);
    return true;
}

// Digits only: strtoull alone takes "-1" (and wraps it) and "" (as 0).
bool parseSeed(const char* v, uint64_t& out) {
    if (!*v) return false;
    for (const char* p = v; *p; ++p)
        if (*p < '0' || *p > '9') return false;
    // strtoull reports overflow through errno and does not reset it on success, so a stale ERANGE
    // would refuse a good seed. 18446744073709551615 passes; one more sets ERANGE and fails.
    errno = 0;
    unsigned long long n = std::strtoull(v, nullptr, 10);
    if (errno == ERANGE) return false;
    out = n;
    return true;
}

// Returns false with `error` set at the first bad argument; `cli` may be partly filled by then.
// The command is recognised only as the first argument: in `derby --seed 5 sim` the command stays
// play and "sim" lands among the positionals, where it is refused below with a hint.
bool parseCli(int argc, char** argv, Cli& cli, std::string& error) {
    int i = 1;
    if (i < argc && argv[i][0] != '-') cli.command = argv[i++];
    for (; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&](const char* flag) -> const char* {
            // "--mode --autopilot" is a forgotten value, not a mode named "--autopilot".
            if (i + 1 >= argc || std::strncmp(argv[i + 1], "--", 2) == 0) {
                error = std::string(flag) + " needs a value";
                if (i + 1 < argc) error += std::string(", got the option ") + argv[i + 1];
                return nullptr;
            }
            // Moves the loop's own index on, so the value is not read again as an argument. A
            // single dash gets through to here: "--level -1" is taken as a value and then refused
            // by parseInt.
            return argv[++i];
        };
        if (a == "--help" || a == "-h") {
            // Parsing goes on after this, so a bad option later on the line still fails instead of
            // showing the help.
            cli.command = "help";
        } else if (a == "--data-dir") {
            const char* v = value("--data-dir");
            if (!v) return false;
            if (!*v) {
                error = "--data-dir needs a folder, got an empty value";
                return false;
            }
            cli.options.dataDir = v;
        } else if (a == "--content-dir") {
            const char* v = value("--content-dir");
            if (!v) return false;
            if (!*v) {
                error = "--content-dir needs a value, got an empty string";
                return false;
            }
            cli.options.contentDir = v;
        } else if (a == "--seed") {
            const char* v = value("--seed");
            if (!v) return false;
            if (!parseSeed(v, cli.options.seed)) {
                error = std::string("--seed expects a whole number from 0 to 18446744073709551615, got '") + v + "'";
                return false;
            }
        } else if (a == "--quiet") {
            cli.options.logToStderr = false;
        } else if (a == "--window") {
            cli.window = true;
        } else if (a == "--headless") {
            cli.headless = true;
        } else if (a == "--autopilot") {
            cli.sim.autopilot = true;
        } else if (a == "--watch-intro") {
            cli.sim.watchIntro = true;
        } else if (a == "--mode" || a == "--level" || a == "--vehicle" || a == "--arena" || a == "--players" ||
                   a == "--limit") {
            // These six share one parse, and the chain below stores the number. What is left at
            // its end is --limit, whole seconds held as a double; with 0 the match loop does not
            // run and the outcome is "limit".
            const char* v = value(a.c_str());
            if (!v) return false;
            int n = 0;
            if (!parseInt(v, n)) {
                error = a + " expects a whole number of at least 0, got '" + v + "'";
                return false;
            }
            if (a == "--mode") cli.sim.mode = n;
            else if (a == "--level") cli.sim.level = n;
            else if (a == "--vehicle") cli.sim.vehicle = n;
            else if (a == "--arena") cli.sim.arena = n;
            else if (a == "--players") cli.sim.players = n;
            else cli.sim.limitSeconds = n;
        } else if (!a.empty() && a[0] == '-') {
            // Tested after the known options, so whatever still starts with a dash is unknown, a
            // lone "-" included.
            error = "unknown option " + a;
            return false;
        } else {
            cli.positional.push_back(a);
        }
    }
    // A stray word is a typo or a misplaced command; running without it would surprise.
    if (cli.command == "play" || cli.command == "script" || cli.command == "sim") {
        // Script takes one word, the others none, so positional[wanted] is the first word too
        // many: for `script a b` that is index 1, "b". Help and unknown commands skip the check,
        // which lets main report an unknown command by its name.
        const size_t wanted = cli.command == "script" ? 1 : 0;
        if (cli.positional.size() < wanted) {
            error = "script needs a script FILE";
            return false;
        }
        if (cli.positional.size() > wanted) {
            const std::string& extra = cli.positional[wanted];
            error = "unexpected argument '" + extra + "' for " + cli.command;
            if (extra == "play" || extra == "script" || extra == "sim") error += " (the command comes first: derby " + extra + " ...)";
            return false;
        }
    }
    return true;
}

// The script is parsed before the application starts, so a bad file gives 2 without touching the
// data folder. A failed start or window gives 3, and otherwise the runner's own result is the exit
// code.
int runScript(const Cli& cli) {
    if (cli.positional.size() != 1) {
        std::cerr << "derby script: expected one script FILE\n";
        return 2;
    }
    std::vector<ScriptRunner::Command> commands;
    std::string error;
    if (!ScriptRunner::parseFile(cli.positional[0], commands, &error)) {
        std::cerr << "derby script: " << error << "\n";
        return 2;
    }
    WindowHost host; // outlives the application: its systems draw into this window
    Application app;
    ScriptRunner runner(app, std::cout); // before init, so expect-log sees the start-up lines
    AppOptions options = cli.options;
    options.deviceAudio = cli.window;
    if (!app.init(options, &error)) {
        std::cerr << "derby: " << error << "\n";
        return 3;
    }
    if (cli.window) {
        if (!host.open(app, app.settings(), false, &error)) {
            std::cerr << "derby: " << error << "\n";
            return 3;
        }
        // Both callbacks hold a reference to the host, which outlives the runner because it is
        // declared first. They are set after open has succeeded, since frame and screenshot use
        // the window created there.
        runner.useWindow([&host](float dt) { host.frame(dt); }, [&host](const std::string& p) { return host.screenshot(p); });
    }
    return runner.run(commands);
}

// Without a window: one match of the saved set-up with the autopilot, its result printed.
int runHeadlessDemo(const Cli& cli) {
    Application app;
    std::string error;
    if (!app.init(cli.options, &error)) {
        std::cerr << "derby: " << error << "\n";
        return 3;
    }
    SimRunner::Options sim = cli.sim;
    // Set on a copy and whatever the flags say, as nobody is there to drive. The other sim options
    // still count, so `derby --headless --level 2` picks the level.
    sim.autopilot = true;
    std::cerr << "derby: no display; playing a headless demo match with the autopilot\n";
    SimRunner::Result r = SimRunner::run(app, sim);
    std::cout << r.json << std::endl;
    return r.error.empty() ? 0 : kExitNotSaved;
}

} // namespace

int main(int argc, char** argv) {
    Cli cli;
    std::string error;
    if (!parseCli(argc, argv, cli, error)) {
        std::cerr << "derby: " << error << "\n\n" << kUsage;
        return 2;
    }
    if (cli.command == "help") {
        std::cout << kUsage << ScriptRunner::helpText();
        return 0;
    }
    if (cli.command == "script") return runScript(cli);
    if (cli.command == "play") {
        const char* display = std::getenv("DISPLAY");
        const char* wayland = std::getenv("WAYLAND_DISPLAY");
        // A variable that is set but empty counts as no display.
        bool haveDisplay = (display && *display) || (wayland && *wayland);
        if (cli.headless || !haveDisplay) return runHeadlessDemo(cli);
        WindowHost host; // outlives the application: its systems draw into this window
        Application app;
        AppOptions options = cli.options;
        options.deviceAudio = true;
        options.openLinks = true; // scripts, even in a window, only record links
        if (!app.init(options, &error)) {
            std::cerr << "derby: " << error << "\n";
            return 3;
        }
        // Loaded by the application, which keeps what the settings screen changes.
        Settings& settings = app.settings();
        // A window that cannot open is not fatal here, unlike in runScript: the demo match runs
        // instead and its exit code is returned.
        if (!host.open(app, settings, false, &error)) {
            std::cerr << "derby: " << error << "; starting the headless demo\n";
            return runHeadlessDemo(cli);
        }
        // Comes after open, so the renderer and canvas are already in the runtime when the game
        // starts. The headless paths have no such call because SimRunner::run starts the
        // application itself.
        app.start();
        int rc = host.runUntilClosed();
        // A failed save is reported but leaves the exit code as it was.
        if (!settings.save(app.dataDir(), &error)) std::cerr << "derby: " << error << "\n";
        return rc;
    }
    if (cli.command == "sim") {
        // parseInt has already refused negatives, so the upper bound is enough. Checking before
        // init makes this a command-line error, 2, with no application started.
        if (cli.sim.mode && *cli.sim.mode > 3) {
            std::cerr << "derby sim: --mode expects 0 to 3\n";
            return 2;
        }
        Application app;
        if (!app.init(cli.options, &error)) {
            std::cerr << "derby: " << error << "\n";
            return 3;
        }
        SimRunner::Result r = SimRunner::run(app, cli.sim);
        // Printed before the error check, so the result line comes out even when keys were not
        // saved. A lost match or one stopped by the limit still exits with 0; the outcome is in
        // the JSON.
        std::cout << r.json << std::endl;
        if (!r.error.empty()) {
            std::cerr << "derby sim: " << r.error << "\n";
            return kExitNotSaved;
        }
        return 0;
    }
    std::cerr << "derby: unknown command '" << cli.command << "'\n\n" << kUsage;
    return 2;
}
