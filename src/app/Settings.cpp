/*
 * Reads, checks and writes the player's settings as one JSON object in the data folder. Loading
 * reads the file and hands its text to the parser, which fills a copy of the settings field by
 * field and assigns it back only at the end. Fields that are unknown or refused travel as raw JSON
 * text in a side map, which is merged back in when saving. A load that fails sets a flag that
 * blocks later saves from the same object, so load has to come before save for that guard to work.
 */
#include "app/Settings.h"

#include <algorithm>
#include <cmath>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"

using nlohmann::json;

namespace {

// Always returns false, so a caller can report and leave in one statement; `error` may be null.
bool fail(std::string* error, const std::string& text) {
    if (error) *error = text;
    return false;
}

// The range test runs on the double before the cast, so a huge integer in the file cannot overflow
// T. For width, 100 becomes 320 and 99999999999 becomes 7680.
template <class T>
T clampWarn(double v, T lo, T hi, const std::string& file, const char* field) {
    if (v >= lo && v <= hi) return static_cast<T>(v);
    T c = v < lo ? lo : hi;
    std::ostringstream s;
    s << file << ": " << field << " " << v << " is out of range " << lo << ".." << hi << "; using " << c;
    engine::Log::warning(s.str());
    return c;
}

// "data/a.json" gives "data", "/a.json" gives "/", and a bare "a.json" gives ".", so the result
// can always be opened as a folder.
std::string dirOf(const std::string& path) {
    auto slash = path.find_last_of('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// Temporary file, fsync, rename, then the folder synced so the rename itself is durable.
bool writeAtomically(const std::string& path, const std::string& text, std::string* error) {
    // Kept beside the target because rename replaces a file in one step only within one
    // filesystem.
    const std::string tmp = path + ".tmp";
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return fail(error, tmp + ": cannot be written (" + std::strerror(errno) + ")");
    size_t done = 0;
    // write may take only part of the text, so `done` tracks the progress; an interrupted call is
    // retried from the same offset.
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // The reason is copied first, as close and remove may overwrite errno.
            std::string why = std::strerror(errno);
            ::close(fd);
            std::remove(tmp.c_str());
            return fail(error, tmp + ": write failed (" + why + ")");
        }
        done += static_cast<size_t>(n);
    }
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        std::string why = std::strerror(errno);
        std::remove(tmp.c_str());
        return fail(error, tmp + ": write failed (" + why + ")");
    }
    if (std::rename(tmp.c_str(), path.c_str()) != 0) {
        std::string why = std::strerror(errno);
        std::remove(tmp.c_str());
        return fail(error, path + ": cannot be replaced (" + why + ")");
    }
    // By now the new file is in place, so failing to open or sync the folder does not turn the
    // result into an error.
    int dir = ::open(dirOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

// Must list every name that parse takes. A name left out would also be treated as unknown, and its
// kept text would then override the member's value in toJson.
const char* const kKnownFields[] = {"width",        "height",      "fullscreen",    "vsync",        "quality",
                                    "masterVolume", "musicVolume", "effectsVolume", "touchControls"};

} // namespace

bool Settings::operator==(const Settings& o) const {
    return width == o.width && height == o.height && fullscreen == o.fullscreen && vsync == o.vsync &&
           quality == o.quality && masterVolume == o.masterVolume && musicVolume == o.musicVolume &&
           effectsVolume == o.effectsVolume && touchControls == o.touchControls && kept_ == o.kept_;
}

std::string Settings::pathIn(const std::string& dataDir) { return dataDir + "/" + kFileName; }

bool Settings::parse(const std::string& text, const std::string& file, std::string* error) {
    // With exceptions switched off, bad text comes back as a discarded value instead of throwing.
    json doc = json::parse(text, nullptr, false);
    if (doc.is_discarded()) return fail(error, file + ": not valid JSON");
    if (!doc.is_object()) return fail(error, file + ": expected an object of settings");
    // Starting from the current values is what lets absent fields stay as they are. The kept texts
    // are cleared, since they must describe only the text being parsed now.
    Settings next = *this;
    next.kept_.clear();
    // One bad field costs only itself: it keeps its default and its text is saved back.
    auto take = [&](const char* name, bool (json::*isType)() const, const char* expected, auto set) {
        auto it = doc.find(name);
        if (it == doc.end()) return;
        // The type test is strict: a width of 1280.0 is a JSON float, not an integer, so it is
        // refused and kept as text.
        if (((*it).*isType)()) {
            set(*it);
            return;
        }
        engine::Log::warning(file + ": field \"" + name + "\" must be " + expected + ", got " + it->dump() +
                             "; using the default");
        next.kept_[name] = it->dump();
    };
    auto number = [](const json& j) { return j.get<double>(); };
    take("width", &json::is_number_integer, "an integer",
         [&](const json& j) { next.width = clampWarn(number(j), 320, 7680, file, "width"); });
    take("height", &json::is_number_integer, "an integer",
         [&](const json& j) { next.height = clampWarn(number(j), 240, 4320, file, "height"); });
    take("fullscreen", &json::is_boolean, "true or false", [&](const json& j) { next.fullscreen = j.get<bool>(); });
    take("vsync", &json::is_boolean, "true or false", [&](const json& j) { next.vsync = j.get<bool>(); });
    take("quality", &json::is_number_integer, "an integer 0..3",
         [&](const json& j) { next.quality = clampWarn(number(j), 0, 3, file, "quality"); });
    take("masterVolume", &json::is_number, "a number 0..1",
         [&](const json& j) { next.masterVolume = clampWarn(number(j), 0.0f, 1.0f, file, "masterVolume"); });
    take("musicVolume", &json::is_number, "a number 0..1",
         [&](const json& j) { next.musicVolume = clampWarn(number(j), 0.0f, 1.0f, file, "musicVolume"); });
    take("effectsVolume", &json::is_number, "a number 0..1",
         [&](const json& j) { next.effectsVolume = clampWarn(number(j), 0.0f, 1.0f, file, "effectsVolume"); });
    take("touchControls", &json::is_string, "\"auto\", \"always\" or \"never\"", [&](const json& j) {
        const std::string v = j.get<std::string>();
        if (v == "auto" || v == "always" || v == "never") {
            next.touchControls = v;
            return;
        }
        engine::Log::warning(file + ": field \"touchControls\" must be \"auto\", \"always\" or \"never\", got " +
                             j.dump() + "; using the default");
        // The type was right but the word was not, so `take` has not kept it; this does the same
        // by hand.
        next.kept_["touchControls"] = j.dump();
    });
    for (auto& [key, value] : doc.items()) {
        if (std::find(std::begin(kKnownFields), std::end(kKnownFields), key) != std::end(kKnownFields)) continue;
        // Perhaps a newer version's setting, perhaps a typo: kept either way, and said.
        engine::Log::warning(file + ": unknown field \"" + key + "\"; kept as it is");
        next.kept_[key] = value.dump();
    }
    *this = next;
    return true;
}

bool Settings::load(const std::string& dataDir, std::string* error) {
    const std::string path = pathIn(dataDir);
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return true;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        loadRefused_ = true;
        return fail(error, path + ": cannot be read");
    }
    std::stringstream buf;
    buf << in.rdbuf();
    // Only text that is not a JSON object counts as refused. Single bad fields still let parse
    // return true, so saving stays possible.
    loadRefused_ = !parse(buf.str(), path, error);
    return !loadRefused_;
}

std::string Settings::toJson() const {
    // Volumes as the player chose them (0.8, not the float's 0.800000011920929).
    auto tidy = [](float v) { return std::round(static_cast<double>(v) * 10000.0) / 10000.0; };
    // Volumes are rounded to four decimals, so 0.123456 is saved as 0.1235.
    json j{{"width", width},
           {"height", height},
           {"fullscreen", fullscreen},
           {"vsync", vsync},
           {"quality", quality},
           {"masterVolume", tidy(masterVolume)},
           {"musicVolume", tidy(musicVolume)},
           {"effectsVolume", tidy(effectsVolume)}};
    if (!touchControls.empty()) j["touchControls"] = touchControls;
    // Runs last so that a refused field's original text replaces the member's value written above.
    // Each text came from dump(), so it parses again.
    for (auto& [key, text] : kept_) j[key] = json::parse(text);
    return j.dump(2) + "\n";
}

bool Settings::save(const std::string& dataDir, std::string* error) const {
    const std::string path = pathIn(dataDir);
    if (loadRefused_) return fail(error, path + ": left as it is, since it could not be read");
    return writeAtomically(path, toJson(), error);
}
