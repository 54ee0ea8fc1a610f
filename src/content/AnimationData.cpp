/*
 * Turns JSON into engine animation clips and stops at the first value it can't accept. Files from
 * loadFolder go through parse, which calls readClip for each entry of "clips"; readClip fills its
 * tracks with readValue and readCurve, then adds the events. A clip can be changed only while
 * readClip builds it, since callers get a pointer to const. Name clashes are caught at two levels:
 * parse compares clips within one file, loadFolder compares across files.
 */
#include "content/AnimationData.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <utility>

#include "content/JsonReader.h"
#include "engine/core/Quaternion.h"

using engine::AnimatedProperty;

namespace {

// A key without "curve" is linear. An unknown name ends in fail, which must not return, because no
// value follows it.
engine::KeyCurve readCurve(const JsonReader& key) {
    std::string name = key.text("curve", "linear");
    if (name == "linear") return engine::KeyCurve::Linear;
    if (name == "step") return engine::KeyCurve::Step;
    if (name == "ease") return engine::KeyCurve::Ease;
    key.fail("curve", "\"linear\", \"step\" or \"ease\"");
}

// Packs any property into four floats, so one key type serves all tracks; slots a property doesn't
// use are 0.
std::array<float, 4> readValue(const JsonReader& key, AnimatedProperty property) {
    switch (property) {
    case AnimatedProperty::Position: {
        auto v = key.vec3("value");
        return {v.x, v.y, v.z, 0};
    }
    case AnimatedProperty::Scale: {
        auto v = key.vec3("value", -1000, 1000);
        return {v.x, v.y, v.z, 0};
    }
    case AnimatedProperty::EulerAngles: {
        // Angles stay in degrees here, so a key can hold several turns: 720 stays 720, while as a
        // quaternion it would be the same orientation as 0.
        auto v = key.vec3("value", -36000, 36000);
        return {v.x, v.y, v.z, 0};
    }
    case AnimatedProperty::Rotation: { // written as Euler degrees, blended as a quaternion
        auto q = engine::Quaternion::euler(key.vec3("value", -360, 360));
        return {q.x, q.y, q.z, q.w};
    }
    case AnimatedProperty::Color: {
        // The conditional yields a temporary in both cases, and binding it to the reference keeps
        // it alive to the end of the block. A missing value becomes null, which fails the array
        // test below.
        const nlohmann::json& v = key.has("value") ? key.json()["value"] : nlohmann::json();
        bool ok = v.is_array() && (v.size() == 3 || v.size() == 4);
        // Alpha starts at 1, so [1, 0.5, 0] gives {1, 0.5, 0, 1}.
        std::array<float, 4> out{0, 0, 0, 1};
        for (size_t i = 0; ok && i < v.size(); ++i) {
            ok = v[i].is_number() && v[i].get<double>() >= 0 && v[i].get<double>() <= 1;
            if (ok) out[i] = static_cast<float>(v[i].get<double>());
        }
        if (!ok) key.fail("value", "[r, g, b] or [r, g, b, a] of numbers from 0 to 1");
        return out;
    }
    case AnimatedProperty::FillAmount: return {key.number("value", 0, 1), 0, 0, 0};
    case AnimatedProperty::Active:
        if (!key.has("value") || !key.json()["value"].is_boolean()) key.fail("value", "true or false");
        return {key.json()["value"].get<bool>() ? 1.0f : 0.0f, 0, 0, 0};
    }
    return {};
}

std::shared_ptr<const engine::AnimationClip> readClip(const JsonReader& c) {
    std::string name = c.text("name");
    if (name.empty()) c.fail("name", "a name that is not empty");
    // Read before tracks and events because it is the upper limit for their times.
    float length = c.number("length", engine::AnimationClip::kMinLength, AnimationData::kMaxLength);
    auto clip = std::make_shared<engine::AnimationClip>(name, length, c.boolean("loop", false));

    std::set<std::pair<std::string, AnimatedProperty>> seen;
    JsonReader tracks = c.optionalList("tracks", AnimationData::kMaxTracks);
    for (size_t t = 0; t < tracks.size(); ++t) {
        JsonReader tr = tracks.at(t);
        std::string path = tr.text("path", "");
        auto property = engine::parseAnimatedProperty(tr.text("property"));
        if (!property)
            tr.fail("property", "\"position\", \"rotation\", \"eulerAngles\", \"scale\", \"color\", \"fillAmount\" or "
                                "\"active\"");
        // The pair is tested before the clip is asked for a track, so two entries can't both write
        // keys to the same object and property.
        if (!seen.insert({path, *property}).second) tr.fail("property", "one track per object and property");
        engine::AnimationTrack& track = clip->track(path, *property);
        JsonReader keys = tr.list("keys", 1, AnimationData::kMaxKeys);
        float last = 0;
        for (size_t k = 0; k < keys.size(); ++k) {
            JsonReader key = keys.at(k);
            float time = key.number("time", 0, length);
            // Equal times are allowed: 0, 1, 1, 2 passes, while 0, 2, 1 is refused at its third
            // key.
            if (k > 0 && time < last) key.fail("time", "a time no earlier than the key before (" + JsonReader::show(last) + ")");
            last = time;
            track.key(time, readValue(key, *property), readCurve(key));
        }
    }
    // Events must lie within the clip's length but, unlike keys, may be listed in any time order.
    JsonReader events = c.optionalList("events", AnimationData::kMaxEvents);
    for (size_t e = 0; e < events.size(); ++e) {
        JsonReader ev = events.at(e);
        float time = ev.number("time", 0, length);
        std::string call = ev.text("call");
        if (call.empty()) ev.fail("call", "an operation name that is not empty");
        clip->event(time, call, ev.text("argument", ""));
    }
    return clip;
}

} // namespace

AnimationData::Clips AnimationData::parse(const std::string& file, const nlohmann::json& root) {
    JsonReader r(file, root);
    if (!root.is_object()) r.failHere("an object with \"clips\"");
    JsonReader list = r.list("clips", 1, kMaxClips);
    Clips clips;
    std::set<std::string> names;
    for (size_t i = 0; i < list.size(); ++i) {
        auto clip = readClip(list.at(i));
        // The later of two equal names gets the error, reported at its own place in the list.
        if (!names.insert(clip->name()).second) list.at(i).fail("name", "a clip name not used before in the file");
        clips.push_back(std::move(clip));
    }
    return clips;
}

AnimationData::Clips AnimationData::load(const std::string& file) { return parse(file, JsonReader::parseFile(file)); }

AnimationData::Library AnimationData::loadFolder(const std::string& dir) {
    namespace fs = std::filesystem;
    Library library;
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) return library;
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(dir, ec))
        if (entry.path().extension() == ".json" && entry.is_regular_file(ec)) files.push_back(entry.path().string());
    if (ec) throw JsonReader::Error(dir + ": cannot be listed (" + ec.message() + ")");
    // Directory order is unspecified. Sorting fixes which file is blamed for a shared name: if
    // a.json and b.json both define "spin", the error names b.json.
    std::sort(files.begin(), files.end());
    for (const std::string& file : files) {
        nlohmann::json root = JsonReader::parseFile(file);
        Clips clips = parse(file, root);
        // Clip i is entry i of the file's list, since parse adds one clip per entry in order. That
        // lets a clash be reported by opening a reader on the root again at the same index;
        // emplace leaves the earlier clip in place.
        for (size_t i = 0; i < clips.size(); ++i)
            if (!library.emplace(clips[i]->name(), clips[i]).second)
                JsonReader(file, root).list("clips", 1, kMaxClips).at(i).fail("name", "a clip name no other file uses");
    }
    return library;
}
