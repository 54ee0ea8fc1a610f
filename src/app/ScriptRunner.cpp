/*
 * Reads a test script, one command per line, and plays it against the running game. Text goes
 * through tokenize into parse, which checks each line against the command table and its value
 * rules and yields Command records; run then hands these one at a time to Impl::exec and prints
 * one JSON line for each. Since parse has already checked argument counts and number formats, exec
 * converts its arguments without checking them again. Impl carries what lasts between commands:
 * the collected log lines, the marked saved keys and the optional window callbacks. These
 * callbacks have to be set before run to have an effect on it.
 */
#include "app/ScriptRunner.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fnmatch.h>
#include <fstream>
#include <map>
#include <set>
#include <thread>
#include <nlohmann/json.hpp>
#include <sstream>

#include "app/Application.h"
#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "engine/platform/LinkOpener.h"
#include "engine/physics/Rigidbody.h"
#include "engine/store/Prefs.h"
#include "engine/ui/Button.h"
#include "game/state/Constant.h"

using namespace engine;
using nlohmann::json;

namespace {

// The bounds count arguments only, without the command's own name. The usage text is quoted in
// parse errors, so it should change together with the bounds.
struct CommandForm {
    int minArgs, maxArgs;
    const char* usage;
};

// Command table: argument counts and what a line must look like.
const std::map<std::string, CommandForm>& commandForms() {
    // Built once, on first use. A name added here passes parse, but it also needs a branch in
    // Impl::exec: a name without one falls through the chain there and counts as passed.
    static const std::map<std::string, CommandForm> s = {
        {"set-key", {2, 2, "set-key KEY INTEGER"}},
        {"expect-key", {2, 2, "expect-key KEY INTEGER"}},
        {"mark-keys", {0, 0, "mark-keys"}},
        {"expect-changed-keys", {0, 64, "expect-changed-keys [KEY...]"}},
        {"start", {0, 0, "start"}},
        {"start-scene", {1, 1, "start-scene SCENE"}},
        {"wait", {1, 1, "wait SECONDS"}},
        {"wait-game", {1, 1, "wait-game SECONDS"}},
        {"frames", {1, 1, "frames COUNT"}},
        {"wait-real", {1, 1, "wait-real SECONDS"}},
        {"timescale", {1, 1, "timescale SCALE"}},
        {"expect-scene", {1, 1, "expect-scene SCENE"}},
        {"expect-log", {1, 1, "expect-log \"TEXT\""}},
        {"expect-link", {1, 1, "expect-link LINK"}},
        {"expect-no-log", {1, 1, "expect-no-log \"TEXT\""}},
        {"expect-file-line", {2, 2, "expect-file-line FILE \"TEXT\""}},
        {"expect", {2, 2, "expect OWNER.FIELD VALUE"}},
        {"expect-near", {3, 3, "expect-near OWNER.FIELD NUMBER TOLERANCE"}},
        {"expect-active", {2, 2, "expect-active OBJECT/PATH true|false"}},
        {"click", {1, 1, "click OBJECT/PATH"}},
        {"call", {1, 16, "call TYPE.OPERATION [ARGS...]"}},
        {"damage", {2, 2, "damage TAG|OBJECT/PATH AMOUNT"}},
        {"screenshot", {1, 1, "screenshot FILE.png"}},
        {"key", {2, 2, "key NAME down|up"}},
        {"touch", {0, 0, "touch"}},
        {"place", {4, 6, "place TAG|OBJECT/PATH X Y Z [HEADING [ROLL]]"}},
    };
    return s;
}

// A script never runs longer than ten hours of game time.
constexpr int kMaxWaitSeconds = 36000;
// 36000 s at 60 frames a second is 2,160,000 frames, well within an int.
constexpr int kMaxFrames = kMaxWaitSeconds * 60;
// Real time passes for what runs on the wall clock (replies, an uploader's back-off).
constexpr int kMaxRealWaitSeconds = 120;

// The whole string must be consumed, so "12a" fails. strtol reports overflow only through errno,
// which is why it is cleared first, and the explicit range check is needed where long is wider
// than 32 bits.
bool isInteger(const std::string& s) {
    // With an empty string strtol stops at once on the terminator, which would look like a
    // complete parse.
    if (s.empty()) return false;
    char* end = nullptr;
    errno = 0;
    long v = std::strtol(s.c_str(), &end, 10);
    return *end == 0 && errno == 0 && v >= INT32_MIN && v <= INT32_MAX;
}

// Accepts what strtod does, exponents included ("1e3"). The finite check turns away "inf" and
// "nan", and also "1e999", which overflows to infinity.
bool isNumber(const std::string& s) {
    if (s.empty()) return false;
    char* end = nullptr;
    double v = std::strtod(s.c_str(), &end);
    return *end == 0 && std::isfinite(v);
}

// Cuts at the first dot: "a.b.c" gives owner "a" and member "b.c", so an object path in front of
// the field cannot hold a dot itself. ".x" and "x." are refused, and on failure both outputs are
// left as they were.
bool splitDotted(const std::string& s, std::string& owner, std::string& member) {
    size_t dot = s.find('.');
    if (dot == std::string::npos || dot == 0 || dot + 1 == s.size()) return false;
    owner = s.substr(0, dot);
    member = s.substr(dot + 1);
    return true;
}

} // namespace

const char* ScriptRunner::helpText() {
    return "Script commands (one per line; # starts a comment; \"quoted text\" keeps spaces):\n"
           "  set-key KEY INTEGER          write a saved key\n"
           "  expect-key KEY INTEGER       fail unless the saved key holds the value\n"
           "  start                        run the start-up scene as the game does at launch\n"
           "  start-scene SCENE            load a scene directly\n"
           "  wait SECONDS                 run frames for that much time (1/60 s frames)\n"
           "  wait-game SECONDS            run frames until that much game time has passed\n"
           "                               (a slow-motion moment takes more frames)\n"
           "  frames COUNT                 run that many frames\n"
           "  timescale SCALE              set the global time scale\n"
           "  expect-scene SCENE           fail unless SCENE is the running scene\n"
           "  expect-log \"TEXT\"            fail unless a log line so far contains TEXT\n"
           "  expect-no-log \"TEXT\"         fail if a log line so far contains TEXT\n"
           "  expect-link LINK             fail unless LINK was handed to the link opener (recorded or opened)\n"
           "  expect OWNER.FIELD VALUE     fail unless the field reads VALUE\n"
           "                               (Constant.NAME, a component TYPE.FIELD, one on an object\n"
           "                               PATH:TYPE.FIELD, PATH:Transform.x|y|z|heading|upright,\n"
           "                               or Time.timeScale|time)\n"
           "  expect-near OWNER.FIELD N T  fail unless the field reads a number within T of N\n"
           "  expect-active PATH BOOL      fail unless the object is (not) active\n"
           "  click OBJECT/PATH            press the button on that object\n"
           "  call TYPE.OPERATION ARGS...  call a public operation of a component\n"
           "  damage TAG|PATH AMOUNT       hurt a vehicle through its health component\n"
           "  place TAG|PATH X Y Z [H [R]] put an object (a body at rest) there, heading H, roll R\n"
           "  key NAME down|up             hold or release a key (\"up\", \"w\", \"space\")\n"
           "  touch                        a finger taps the screen where no button is: the\n"
           "                               on-screen driving controls appear (touchControls \"auto\")\n"
           "  screenshot FILE.png          save the window's picture (script --window only)\n";
}

// `have` records that a token has begun, apart from whether `cur` holds any text, so "" yields an
// empty argument instead of nothing. Quotes may open in the middle of a token: Hud/"Play
// Button"/Icon is one argument. `unterminated` may be null.
std::vector<std::string> ScriptRunner::tokenize(const std::string& line, bool* unterminated) {
    std::vector<std::string> out;
    std::string cur;
    bool inQuote = false, have = false;
    for (size_t i = 0; i < line.size(); ++i) {
        char c = line[i];
        if (inQuote) {
            // A backslash escapes only a quote or another backslash, and only inside quotes.
            // Before any other character it stays as plain text.
            if (c == '\\' && i + 1 < line.size() && (line[i + 1] == '"' || line[i + 1] == '\\')) {
                cur += line[++i];
            } else if (c == '"') {
                inQuote = false;
            } else {
                cur += c;
            }
        } else if (c == '"') {
            inQuote = true;
            have = true;
        } else if (c == '#' && !have) {
            // Reached only between tokens, so the # in "a#b" or inside quotes is kept as text.
            break;
        } else if (c == ' ' || c == '\t' || c == '\r') {
            // '\r' separates too, so the line end of a CRLF file does not stick to the last
            // argument. Runs of blanks make no empty tokens because `have` is false after the
            // first.
            if (have) out.push_back(cur);
            cur.clear();
            have = false;
        } else {
            cur += c;
            have = true;
        }
    }
    // The last token usually has no blank after it to push it.
    if (have) out.push_back(cur);
    if (unterminated) *unterminated = inQuote;
    return out;
}

// Stops at the first bad line and returns false. Commands are appended to `out`, so after a
// failure it still holds those of the lines before. `error` must not be null, as the failure path
// writes through it.
bool ScriptRunner::parse(const std::string& text, const std::string& fileName, std::vector<Command>& out,
                         std::string* error) {
    std::istringstream in(text);
    std::string line;
    int n = 0;
    // Captures `n` by reference, so the message carries the line being read when it is called. It
    // returns false so that a check can report and leave in one statement.
    auto fail = [&](const std::string& what) {
        *error = fileName + ":" + std::to_string(n) + ": " + what;
        return false;
    };
    while (std::getline(in, line)) {
        ++n;
        // Some editors start a UTF-8 file with a byte-order mark.
        if (n == 1 && line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);
        bool open = false;
        auto tokens = tokenize(line, &open);
        if (open) return fail("unterminated quote");
        // Blank and comment-only lines end here, after being counted, so later line numbers still
        // match the file.
        if (tokens.empty()) continue;
        auto it = commandForms().find(tokens[0]);
        if (it == commandForms().end()) return fail("unknown command '" + tokens[0] + "'; expected one of the commands in 'derby --help'");
        const CommandForm& form = it->second;
        int argc = static_cast<int>(tokens.size()) - 1;
        // This has to come before the value checks below, which index tokens[1] to tokens[3]
        // without looking at the size.
        if (argc < form.minArgs || argc > form.maxArgs) return fail("expected: " + std::string(form.usage));
        const std::string& cmd = tokens[0];
        std::string a, b;
        if ((cmd == "set-key" || cmd == "expect-key") && !isInteger(tokens[2]))
            return fail("expected a 32-bit integer value, got '" + tokens[2] + "' (" + form.usage + ")");
        // The number test comes first, so strtod's value is compared only when the whole token was
        // a number.
        if ((cmd == "wait" || cmd == "wait-game" || cmd == "timescale") && (!isNumber(tokens[1]) || std::strtod(tokens[1].c_str(), nullptr) < 0))
            return fail("expected a number of at least 0, got '" + tokens[1] + "' (" + form.usage + ")");
        if (cmd == "wait-real" && (!isNumber(tokens[1]) || std::strtod(tokens[1].c_str(), nullptr) < 0 ||
                                   std::strtod(tokens[1].c_str(), nullptr) > kMaxRealWaitSeconds))
            return fail("expected a number of seconds from 0 to " + std::to_string(kMaxRealWaitSeconds) + ", got '" +
                        tokens[1] + "' (" + form.usage + ")");
        if ((cmd == "wait" || cmd == "wait-game") && std::strtod(tokens[1].c_str(), nullptr) > kMaxWaitSeconds)
            return fail("expected at most " + std::to_string(kMaxWaitSeconds) + " seconds (" + std::string(form.usage) + ")");
        if (cmd == "frames" && (!isInteger(tokens[1]) || std::atoi(tokens[1].c_str()) < 0))
            return fail("expected a frame count of at least 0, got '" + tokens[1] + "'");
        // The same ten hours as wait, in 1/60 s frames.
        if (cmd == "frames" && std::atoi(tokens[1].c_str()) > kMaxFrames)
            return fail("expected at most " + std::to_string(kMaxFrames) + " frames, got '" + tokens[1] + "'");
        if (cmd == "expect-near" && (!isNumber(tokens[2]) || !isNumber(tokens[3])))
            return fail("expected two numbers (" + std::string(form.usage) + ")");
        // `a` and `b` are scratch here: only whether the split works matters, and exec splits
        // again when the command runs.
        if ((cmd == "expect" || cmd == "expect-near" || cmd == "call") && !splitDotted(tokens[1], a, b))
            return fail("expected OWNER.NAME, got '" + tokens[1] + "' (" + form.usage + ")");
        // Starts at 2, past the command's name and the tag or path. The optional heading and roll
        // are checked too when given.
        if (cmd == "place")
            for (size_t i = 2; i < tokens.size(); ++i)
                if (!isNumber(tokens[i])) return fail("expected a number, got '" + tokens[i] + "' (" + form.usage + ")");
        if (cmd == "damage" && !isNumber(tokens[2]))
            return fail("expected a number of health points, got '" + tokens[2] + "' (" + form.usage + ")");
        if (cmd == "key" && tokens[2] != "down" && tokens[2] != "up")
            return fail("expected down or up, got '" + tokens[2] + "'");
        if (cmd == "expect-active" && tokens[2] != "true" && tokens[2] != "false")
            return fail("expected true or false, got '" + tokens[2] + "'");
        Command c;
        c.line = n;
        c.name = cmd;
        c.args.assign(tokens.begin() + 1, tokens.end());
        out.push_back(std::move(c));
    }
    return true;
}

// The error_code form does not throw: a missing path simply counts as no folder, and the open
// below then reports it. The folder test is needed because on some platforms a folder opens as a
// stream and would read as an empty script.
bool ScriptRunner::parseFile(const std::string& path, std::vector<Command>& out, std::string* error) {
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) {
        *error = path + ": is a folder, not a script file";
        return false;
    }
    std::ifstream in(path);
    if (!in) {
        *error = path + ": cannot be read";
        return false;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    return parse(ss.str(), path, out, error);
}

// Holds references to the application and the output stream, so both must outlive it. An empty
// `windowFrame` means a headless run, and the waiting commands choose their way of running frames
// by that.
struct ScriptRunner::Impl {
    Application& app;
    std::ostream& out;
    std::function<void(float)> windowFrame;
    std::function<bool(const std::string&)> windowShot;
    std::vector<std::string> logLines;
    int sink = 0;
    // The saved keys as they were at `start` or the last `mark-keys`.
    std::map<std::string, int> markedKeys;
    // Tells a mark taken when there were no saved keys from no mark at all, as the map is empty in
    // both cases.
    bool keysMarked = false;

    Impl(Application& a, std::ostream& o) : app(a), out(o) {
        // The sink keeps `this`, so the object must stay at its address while it is registered.
        // From here on lines only pile up; none is dropped between commands.
        sink = Log::addSink([this](LogLevel, const std::string& s) { logLines.push_back(s); });
    }
    // Without this the log would go on calling a sink whose object is gone.
    ~Impl() { Log::removeSink(sink); }

    Runtime& rt() { return app.runtime(); }

    // The path as written is tried first. With the scene "Arena" active, "Arena/Hud/Play" is then
    // looked up again as "Hud/Play". Returns null when neither is found.
    GameObject* findPath(const std::string& path) {
        if (GameObject* o = rt().find(path)) return o;
        // Paths may start with the scene's name.
        const std::string& scene = rt().activeScene();
        if (path.rfind(scene + "/", 0) == 0) return rt().find(path.substr(scene.size() + 1));
        return nullptr;
    }

    Component* findComponent(const std::string& type) {
        // PATH:TYPE: the component on that object, when the scene holds several.
        if (size_t colon = type.find(':'); colon != std::string::npos) {
            // Split at the first colon, so "Hud/Car:HealthScript" looks for HealthScript on the
            // object Hud/Car.
            GameObject* o = findPath(type.substr(0, colon));
            if (!o) o = rt().find(type.substr(0, colon), true);
            return o ? o->getComponentByName(type.substr(colon + 1)) : nullptr;
        }
        // The plain lookup goes first, so its match wins over one that only the wider second call
        // finds.
        if (Component* c = rt().findObjectOfTypeName(type)) return c;
        return rt().findObjectOfTypeName(type, true);
    }

    // Fills `value` and returns true, or fills `why` and returns false. "Constant" and "Time" are
    // taken before the component lookup, so a component type with one of those names could be read
    // only in the PATH:TYPE form.
    bool readField(const std::string& owner, const std::string& field, std::string& value, std::string& why) {
        if (owner == "Constant") {
            if (Constant::readField(field, value)) return true;
            why = "Constant has no field '" + field + "'";
            return false;
        }
        // The game clock: Time.timeScale, Time.time (game seconds).
        if (owner == "Time") {
            if (field == "timeScale") value = Value(Time::timeScale()).asString();
            else if (field == "time") value = Value(Time::time()).asString();
            else {
                why = "Time has no field '" + field + "' (timeScale, time)";
                return false;
            }
            return true;
        }
        // 10 is the length of ":Transform": "Car:Transform" has 13 characters, which leaves "Car"
        // as the path.
        if (owner.ends_with(":Transform")) return readPose(owner.substr(0, owner.size() - 10), field, value, why);
        Component* c = findComponent(owner);
        if (!c) {
            why = "no " + owner + " in the scene";
            return false;
        }
        Value v;
        if (!c->readField(field, v)) {
            why = owner + " has no readable field '" + field + "'";
            return false;
        }
        value = v.asString();
        return true;
    }

    // An object's pose: x, y, z, heading (degrees about the vertical) and upright (its up
    // axis' height: 1 upright, -1 on its roof).
    bool readPose(const std::string& path, const std::string& field, std::string& value, std::string& why) {
        GameObject* o = findPath(path);
        if (!o) {
            why = "no object at '" + path + "'";
            return false;
        }
        const Transform& t = o->transform();
        const Vector3 p = t.position();
        // The heading is brought into 0 to 360: -90 becomes 270, and 360 becomes 0.
        double v;
        if (field == "x") v = p.x;
        else if (field == "y") v = p.y;
        else if (field == "z") v = p.z;
        else if (field == "heading") v = std::fmod(t.eulerAngles().y + 360.0, 360.0);
        else if (field == "upright") v = t.up().y;
        else {
            why = "a pose has x, y, z, heading and upright, not '" + field + "'";
            return false;
        }
        // Rounded to hundredths, so 1.2345 reads as 1.23. An `expect` with more decimals than that
        // can miss: 1.2345 differs from 1.23 by more than sameValue allows.
        value = Value(static_cast<float>(std::round(v * 100.0) / 100.0)).asString();
        return true;
    }

    // Equal text passes at once. Two numbers pass when they differ by less than 0.0001, so "1"
    // equals "1.0". A number never equals a word such as "true".
    static bool sameValue(const std::string& a, const std::string& b) {
        if (a == b) return true;
        if (isNumber(a) && isNumber(b)) return std::fabs(std::strtod(a.c_str(), nullptr) - std::strtod(b.c_str(), nullptr)) < 1e-4;
        return false;
    }

    // Runs one command; fills `result` and returns whether it passed.
    bool exec(const Command& c, json& result) {
        // The command's name is not among the arguments, so a[0] is the first word after it.
        const auto& a = c.args;
        if (c.name == "set-key") {
            if (!Prefs::setInt(a[0], std::atoi(a[1].c_str()))) {
                result["error"] = Prefs::lastWriteError();
                return false;
            }
        } else if (c.name == "expect-key") {
            int actual = Prefs::getInt(a[0]);
            result["key"] = a[0];
            result["actual"] = actual;
            if (actual != std::atoi(a[1].c_str())) {
                result["expected"] = std::atoi(a[1].c_str());
                return false;
            }
        } else if (c.name == "mark-keys") {
            markedKeys = Prefs::current().all();
            keysMarked = true;
        } else if (c.name == "expect-changed-keys") {
            // Exactly the keys named changed (or appeared, or went) since the mark.
            const std::map<std::string, int> now = Prefs::current().all();
            std::set<std::string> changed;
            // New and altered keys are gathered here, vanished ones in the next loop. With A=1,
            // B=2 marked and B=3, C=1 now, the set is A, B and C.
            for (const auto& [k, v] : now) {
                auto it = markedKeys.find(k);
                if (it == markedKeys.end() || it->second != v) changed.insert(k);
            }
            for (const auto& [k, v] : markedKeys)
                if (!now.count(k)) changed.insert(k);
            // Stored before any check can fail, so the output shows what did change.
            result["actual"] = changed;
            if (!keysMarked) {
                result["error"] = "no mark-keys or start before it";
                return false;
            }
            // A name may hold '*' (Car_*_Skin); each name must match a changed key, and each
            // changed key a name.
            auto matches = [](const std::string& pattern, const std::string& key) {
                return fnmatch(pattern.c_str(), key.c_str(), 0) == 0;
            };
            // First direction: a changed key that no name covers fails. With no names given, any
            // change at all fails, as none_of over an empty list is true.
            for (const std::string& k : changed)
                if (std::none_of(a.begin(), a.end(), [&](const std::string& p) { return matches(p, k); })) return false;
            // Second direction: a name that matches no changed key fails, even when all the
            // changes are covered by other names.
            for (const std::string& p : a)
                if (std::none_of(changed.begin(), changed.end(), [&](const std::string& k) { return matches(p, k); }))
                    return false;
            return true;
        } else if (c.name == "start") {
            // An earlier mark-keys stays in force, so a set-key between it and start still counts
            // as a change. Without one, keys set before start belong to the baseline.
            if (!keysMarked) { // what the game writes from its first frame on counts as changed
                markedKeys = Prefs::current().all();
                keysMarked = true;
            }
            app.start();
        } else if (c.name == "start-scene") {
            // Asked first so that a mistyped name becomes a failed command with a message.
            if (!rt().hasScene(a[0])) {
                result["error"] = "no scene named '" + a[0] + "'";
                return false;
            }
            rt().loadSceneNow(a[0]);
        } else if (c.name == "wait") {
            double s = std::strtod(a[0].c_str(), nullptr);
            if (windowFrame) {
                // Rounded to whole frames: at 1/60 s a wait of 0.5 gives 30, and a quotient just
                // below 30 does not lose one. Less than half a frame runs none.
                int n = static_cast<int>(std::llround(s / rt().frameDelta()));
                for (int i = 0; i < n; ++i) windowFrame(rt().frameDelta());
            } else {
                rt().advance(s);
            }
        } else if (c.name == "wait-game") {
            // Game time, which a slow-motion moment stretches: frames until it has passed, at
            // most twenty times as many as the seconds would take at full speed.
            const double s = std::strtod(a[0].c_str(), nullptr);
            // The small slack keeps rounding in the summed clock from costing one frame more. A
            // wait of 0 runs no frame.
            const double until = engine::Time::time() + s - 1e-9;
            // At 1/60 s frames, 2 s gives 120 * 20 + 1 = 2401 frames at most. This limit is what
            // ends the loop when the game clock does not move.
            const long most = std::llround(s / rt().frameDelta()) * 20 + 1;
            long n = 0;
            while (engine::Time::time() < until && n < most) {
                if (windowFrame) windowFrame(rt().frameDelta());
                else rt().runFrames(1);
                ++n;
            }
            if (engine::Time::time() < until) {
                result["error"] = "game time stood still: " + a[0] + " s did not pass in " + std::to_string(n) + " frames";
                return false;
            }
        } else if (c.name == "wait-real") {
            // Frames paced at the real clock: a headless run would otherwise finish its game
            // time long before a server could answer.
            using clock = std::chrono::steady_clock;
            // A steady clock, so a change of the system's time cannot lengthen or cut the wait.
            // The casts are needed because a duration in double does not convert to the clock's
            // own unit by itself.
            const auto until = clock::now() + std::chrono::duration_cast<clock::duration>(
                                                  std::chrono::duration<double>(std::strtod(a[0].c_str(), nullptr)));
            while (clock::now() < until) {
                // Taken before the frame runs, so the frame's own work is part of its time slot.
                // If the work takes longer than the slot, the sleep below returns at once, and
                // fewer frames fit into the wait.
                const auto next = clock::now() + std::chrono::duration_cast<clock::duration>(
                                                     std::chrono::duration<double>(rt().frameDelta()));
                if (windowFrame) windowFrame(rt().frameDelta());
                else rt().runFrames(1);
                // The smaller of the two times keeps the last sleep from running past the end of
                // the wait.
                std::this_thread::sleep_until(std::min(next, until));
            }
        } else if (c.name == "frames") {
            int n = std::atoi(a[0].c_str());
            if (windowFrame) {
                for (int i = 0; i < n; ++i) windowFrame(rt().frameDelta());
            } else {
                rt().runFrames(n);
            }
        } else if (c.name == "key") {
            Input::setKeyForTests(a[0], a[1] == "down");
        } else if (c.name == "touch") {
            // No frame runs between the two calls, so the finger is up again before the next one
            // begins.
            Input::setFingerForTests(true);
            Input::setFingerForTests(false);
        } else if (c.name == "screenshot") {
            if (!windowShot) {
                result["error"] = "screenshot needs a window: run derby script --window";
                return false;
            }
            if (!windowShot(a[0])) {
                result["error"] = "could not write " + a[0];
                return false;
            }
        } else if (c.name == "timescale") {
            Time::setTimeScale(std::strtof(a[0].c_str(), nullptr));
        } else if (c.name == "expect-scene") {
            result["actual"] = rt().activeScene();
            if (rt().activeScene() != a[0]) return false;
        } else if (c.name == "expect-log" || c.name == "expect-no-log") {
            // Both commands search all lines collected so far, for a piece of a line.
            // expect-no-log says nothing about lines that come later, so it belongs after the
            // waits it is meant to cover.
            bool seen = false;
            for (auto& l : logLines)
                if (l.find(a[0]) != std::string::npos) seen = true;
            result["seen"] = seen;
            return c.name == "expect-log" ? seen : !seen;
        } else if (c.name == "expect-file-line") {
            // A file of the data folder, by its name there.
            if (a[0].empty() || a[0][0] == '/' || a[0].find("..") != std::string::npos) {
                result["error"] = "FILE is a name inside the data folder";
                return false;
            }
            // A file that cannot be opened gives no lines, so it fails with "seen" false just as a
            // missing text does.
            std::ifstream in(app.dataDir() + "/" + a[0]);
            bool seen = false;
            for (std::string line; !seen && std::getline(in, line);) seen = line.find(a[1]) != std::string::npos;
            result["seen"] = seen;
            return seen;
        } else if (c.name == "expect-link") {
            // The link must match in full, unlike the log commands, which look for a part.
            const auto& links = LinkOpener::handedOn();
            result["links"] = links;
            return std::find(links.begin(), links.end(), a[0]) != links.end();
        } else if (c.name == "expect" || c.name == "expect-near") {
            std::string owner, field, value, why;
            // The result can be ignored: parse has refused a name that does not split.
            splitDotted(a[0], owner, field);
            if (!readField(owner, field, value, why)) {
                result["error"] = why;
                return false;
            }
            result["actual"] = value;
            if (c.name == "expect") return sameValue(value, a[1]);
            // A field that reads as text cannot be near a number; it fails with its text in
            // "actual".
            if (!isNumber(value)) return false;
            const double got = std::strtod(value.c_str(), nullptr), want = std::strtod(a[1].c_str(), nullptr);
            // The tolerance is inclusive: 10.5 passes for 10 within 0.5. Written as a negated <=,
            // so that a comparison with NaN would fail instead of pass.
            if (!(std::fabs(got - want) <= std::strtod(a[2].c_str(), nullptr))) return false;
        } else if (c.name == "expect-active") {
            GameObject* o = findPath(a[0]);
            if (!o) o = rt().find(a[0], true);
            // An object that is not found counts as inactive, so expecting false passes for it
            // too, also when the path is misspelt. Only expecting true adds an error about it.
            bool active = o && o->activeInHierarchy();
            result["actual"] = active;
            if (!o && a[1] == "true") result["error"] = "no object at '" + a[0] + "'";
            return active == (a[1] == "true");
        } else if (c.name == "click") {
            GameObject* o = findPath(a[0]);
            if (!o) {
                result["error"] = "no active object at '" + a[0] + "'";
                return false;
            }
            auto* button = o->getComponent<Button>();
            if (!button) {
                result["error"] = "'" + a[0] + "' has no button";
                return false;
            }
            if (!button->press()) {
                result["error"] = "'" + a[0] + "' is not interactable";
                return false;
            }
        } else if (c.name == "place") {
            // The tag is tried before the path, so a word that is both picks the tagged object.
            // `damage` uses the same order.
            GameObject* o = rt().findWithTag(a[0]);
            if (!o) o = findPath(a[0]);
            if (!o) {
                result["error"] = "no active object tagged or at '" + a[0] + "'";
                return false;
            }
            // Index 0 is the tag or path, so the coordinates start at 1. Heading and roll read as
            // 0 when left out: "place Player 1 0 2 90" turns by 90 with no roll. Pitch is set to 0
            // every time.
            auto num = [&](size_t i) { return i < a.size() ? std::strtof(a[i].c_str(), nullptr) : 0.0f; };
            o->transform().setPositionAndRotation({num(1), num(2), num(3)}, Quaternion::euler(0, num(4), num(5)));
            // Otherwise the body would carry the speed and spin it had before the move into its
            // new place.
            if (auto* body = o->getComponent<Rigidbody>()) {
                body->setVelocity({});
                body->setAngularVelocity({});
            }
        } else if (c.name == "damage") {
            GameObject* o = rt().findWithTag(a[0]);
            if (!o) o = findPath(a[0]);
            if (!o) {
                result["error"] = "no active object tagged or at '" + a[0] + "'";
                return false;
            }
            // Sent as a message to the object, not to a named component. A result of 0 is taken to
            // mean that nothing there handled it.
            if (o->sendMessage("Damage", std::strtof(a[1].c_str(), nullptr)) == 0) {
                result["error"] = "'" + o->name() + "' takes no damage";
                return false;
            }
        } else if (c.name == "call") {
            std::string type, op;
            splitDotted(a[0], type, op);
            Component* comp = findComponent(type);
            if (!comp) {
                result["error"] = "no " + type + " in the scene";
                return false;
            }
            // The operation gets the words after TYPE.OPERATION, which may be none.
            Args args(a.begin() + 1, a.end());
            if (!comp->callOperation(op, args)) {
                result["error"] = type + " has no operation '" + op + "'";
                return false;
            }
        }
        // Branches that found nothing wrong and did not return on their own end here as passed.
        return true;
    }
};

// Log lines are collected from this point, so expect-log cannot find what was logged before the
// runner was made.
ScriptRunner::ScriptRunner(Application& app, std::ostream& out) : impl_(new Impl(app, out)) {}

// With a frame callback the waiting commands run each frame through it instead of stepping the
// runtime directly; without a screenshot callback, `screenshot` fails with a message.
void ScriptRunner::useWindow(std::function<void(float)> frame, std::function<bool(const std::string&)> screenshot) {
    impl_->windowFrame = std::move(frame);
    impl_->windowShot = std::move(screenshot);
}
ScriptRunner::~ScriptRunner() { delete impl_; }

// Stops at the first command that fails and returns 1; returns 0 when all passed, and also for an
// empty list.
int ScriptRunner::run(const std::vector<Command>& commands) {
    for (const Command& c : commands) {
        json result;
        result["line"] = c.line;
        result["command"] = c.name;
        if (!c.args.empty()) result["args"] = c.args;
        bool ok = impl_->exec(c, result);
        result["ok"] = ok;
        // A write the game made during the command (a pay-out, an unlock) that is not on disk.
        if (Prefs::hasUnsaved() && !result.contains("error")) result["unsaved"] = Prefs::lastWriteError();
        if (Runtime* rt = Runtime::current()) {
            result["scene"] = rt->activeScene();
            // Rounded to milliseconds: 1.23456 is printed as 1.235.
            result["time"] = std::round(Time::time() * 1000.0) / 1000.0;
        }
        // Printed before the failure ends the run, so the last line is the command that failed.
        // Flushing each line lets a reader follow along, and keeps the lines so far if the game
        // crashes later.
        impl_->out << result.dump() << std::endl;
        if (!ok) return 1;
    }
    return 0;
}
