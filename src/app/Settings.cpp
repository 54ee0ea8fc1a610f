#include "app/Settings.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"

using nlohmann::json;

namespace {

bool fail(std::string* error, const std::string& text) {
    if (error) *error = text;
    return false;
}

template <class T>
T clampWarn(T v, T lo, T hi, const std::string& file, const char* field) {
    if (v >= lo && v <= hi) return v;
    T c = std::clamp(v, lo, hi);
    std::ostringstream s;
    s << file << ": " << field << " " << v << " is out of range " << lo << ".." << hi << "; using " << c;
    engine::Log::warning(s.str());
    return c;
}

} // namespace

std::string Settings::pathIn(const std::string& dataDir) { return dataDir + "/" + kFileName; }

bool Settings::parse(const std::string& text, const std::string& file, std::string* error) {
    json doc = json::parse(text, nullptr, false);
    if (doc.is_discarded()) return fail(error, file + ": not valid JSON");
    if (!doc.is_object()) return fail(error, file + ": expected an object of settings");
    Settings next = *this;
    auto field = [&](const char* name, auto& out, bool (json::*isType)() const, const char* expected) {
        auto it = doc.find(name);
        if (it == doc.end()) return true;
        if (!((*it).*isType)()) return fail(error, file + ": field \"" + name + "\" must be " + expected);
        out = it->template get<std::remove_reference_t<decltype(out)>>();
        return true;
    };
    if (!field("width", next.width, &json::is_number_integer, "an integer") ||
        !field("height", next.height, &json::is_number_integer, "an integer") ||
        !field("fullscreen", next.fullscreen, &json::is_boolean, "true or false") ||
        !field("vsync", next.vsync, &json::is_boolean, "true or false") ||
        !field("quality", next.quality, &json::is_number_integer, "an integer 0..3") ||
        !field("masterVolume", next.masterVolume, &json::is_number, "a number 0..1") ||
        !field("musicVolume", next.musicVolume, &json::is_number, "a number 0..1") ||
        !field("effectsVolume", next.effectsVolume, &json::is_number, "a number 0..1"))
        return false;
    next.width = clampWarn(next.width, 320, 7680, file, "width");
    next.height = clampWarn(next.height, 240, 4320, file, "height");
    next.quality = clampWarn(next.quality, 0, 3, file, "quality");
    next.masterVolume = clampWarn(next.masterVolume, 0.0f, 1.0f, file, "masterVolume");
    next.musicVolume = clampWarn(next.musicVolume, 0.0f, 1.0f, file, "musicVolume");
    next.effectsVolume = clampWarn(next.effectsVolume, 0.0f, 1.0f, file, "effectsVolume");
    *this = next;
    return true;
}

bool Settings::load(const std::string& dataDir, std::string* error) {
    const std::string path = pathIn(dataDir);
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return true;
    std::ifstream in(path, std::ios::binary);
    if (!in) return fail(error, path + ": cannot be read");
    std::stringstream buf;
    buf << in.rdbuf();
    return parse(buf.str(), path, error);
}

std::string Settings::toJson() const {
    json j{{"width", width},
           {"height", height},
           {"fullscreen", fullscreen},
           {"vsync", vsync},
           {"quality", quality},
           {"masterVolume", masterVolume},
           {"musicVolume", musicVolume},
           {"effectsVolume", effectsVolume}};
    return j.dump(2) + "\n";
}

bool Settings::save(const std::string& dataDir, std::string* error) const {
    const std::string path = pathIn(dataDir), tmp = path + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!out) return fail(error, tmp + ": cannot be written");
        out << toJson();
        out.flush();
        if (!out) return fail(error, tmp + ": write failed");
    }
    std::error_code ec;
    std::filesystem::rename(tmp, path, ec);
    if (ec) return fail(error, path + ": cannot be replaced (" + ec.message() + ")");
    return true;
}
