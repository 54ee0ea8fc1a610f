/*
 * Builds the game's settings by reading up to two JSON files into the same object, the base file
 * first and the user's file over it. Fields absent from a file keep the value they had, so the
 * user's file need only name what it changes. Each field is checked before it is stored, and the
 * first bad one stops the load with a message. The work is done on a local copy that reaches the
 * caller only after both files and the final check for needed fields have passed.
 */
#include "content/GameSettings.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/platform/LinkPolicy.h"
#include "engine/platform/StorePages.h"

namespace {

// Applies one file on top of what `out` already holds. Fields are stored as they pass, so after a
// failure `out` may be partly changed; load() therefore hands in a scratch object. `error` may be
// null, in which case only the return value tells of the failure.
bool readInto(const std::string& path, bool required, GameSettings& out, std::string* error) {
    std::ifstream in(path);
    // A file that can't be opened is treated the same as a missing one: an error for the base
    // file, success with nothing changed for the user's.
    if (!in) {
        if (required && error) *error = path + ": cannot be read";
        return !required;
    }
    nlohmann::json j;
    try {
        j = nlohmann::json::parse(in);
    } catch (const std::exception& e) {
        if (error) *error = path + ": not valid JSON (" + e.what() + ")";
        return false;
    }
    // The lookups by field name below need an object; a file holding just a list or a number
    // parses as valid JSON but has no fields.
    if (!j.is_object()) {
        if (error) *error = path + ": expected an object at the top";
        return false;
    }
    if (j.contains("packageName")) {
        // Empty is refused here, so a user file can replace the base file's name but can't blank
        // it.
        if (!j["packageName"].is_string() || j["packageName"].get<std::string>().empty()) {
            if (error) *error = path + ": field \"packageName\": expected a non-empty string";
            return false;
        }
        out.packageName = j["packageName"].get<std::string>();
    }
    // Links are checked here so a bad address is named at start-up, not when a player
    // presses the button.
    struct LinkField {
        const char* name;
        std::string* value;
        // A check returns the reason for refusing a value, or an empty string when the value is
        // accepted. The lambdas in the table capture nothing, which is what lets them convert to
        // this plain function pointer.
        std::string (*refusal)(const std::string&);
    };
    const LinkField links[] = {
        {"storeLinkFormat", &out.storeLinkFormat, [](const std::string& v) { return engine::StorePages::formRefusal(v); }},
        {"moreGamesUrl", &out.moreGamesUrl, [](const std::string& v) { return engine::LinkPolicy::refusal(v); }},
    };
    for (const LinkField& f : links) {
        if (!j.contains(f.name)) continue;
        if (!j[f.name].is_string()) {
            if (error) *error = path + ": field \"" + f.name + "\": expected a string";
            return false;
        }
        const std::string value = j[f.name].get<std::string>();
        const std::string why = f.refusal(value);
        if (!why.empty()) {
            if (error) *error = path + ": field \"" + f.name + "\": not a usable link (" + why + ")";
            return false;
        }
        *f.value = value;
    }
    // Download addresses: empty turns the download off, anything else must be http(s).
    auto downloadRefusal = [](const std::string& v) { return v.empty() ? std::string() : engine::LinkPolicy::refusal(v); };
    const std::pair<const char*, std::string*> downloads[] = {
        {"promoIconLinksUrl", &out.promoIconLinksUrl}, {"houseAdFeedUrl", &out.houseAdFeedUrl},
        {"houseAdImage1Url", &out.houseAdImage1Url}, {"houseAdImage2Url", &out.houseAdImage2Url},
        {"adsUrl", &out.adsUrl}, {"adsUrl2", &out.adsUrl2}, {"adsPingUrl", &out.adsPingUrl}};
    // Since empty is accepted here, a user file can switch off a download that the base file
    // turned on by giving its field as "".
    for (const auto& [name, value] : downloads) {
        if (!j.contains(name)) continue;
        const std::string why = j[name].is_string() ? downloadRefusal(j[name].get<std::string>()) : "expected a string";
        if (!why.empty()) {
            if (error) *error = path + ": field \"" + name + "\": not a usable address (" + why + ")";
            return false;
        }
        *value = j[name].get<std::string>();
    }
    if (j.contains("promoIconImageUrls")) {
        const nlohmann::json& v = j["promoIconImageUrls"];
        std::vector<std::string> urls;
        bool good = v.is_array() && v.size() <= 3;
        // `good` is also the loop condition, so the first bad entry ends the loop, and a value
        // that is not a list is never indexed.
        for (size_t i = 0; good && i < v.size(); ++i) good = v[i].is_string() && downloadRefusal(v[i].get<std::string>()).empty();
        if (!good) {
            if (error) *error = path + ": field \"promoIconImageUrls\": expected up to three http(s) addresses";
            return false;
        }
        for (const auto& u : v) urls.push_back(u.get<std::string>());
        // The list is replaced as a whole, not merged: a base list of three and a user list of one
        // leave one address.
        out.promoIconImageUrls = urls;
    }
    if (j.contains("touchControls")) {
        const nlohmann::json& v = j["touchControls"];
        // A value that is not a string and a word parseShow doesn't know both end up as an empty
        // optional, so one message covers both cases.
        const auto show = v.is_string() ? engine::TouchDrivingControls::parseShow(v.get<std::string>()) : std::nullopt;
        if (!show) {
            if (error) *error = path + ": field \"touchControls\": expected \"auto\", \"always\" or \"never\", got " + v.dump();
            return false;
        }
        out.touchControls = *show;
    }
    if (j.contains("analytics")) {
        if (!j["analytics"].is_boolean()) {
            if (error) *error = path + ": field \"analytics\": expected true or false";
            return false;
        }
        out.analytics = j["analytics"].get<bool>();
    }
    if (j.contains("analyticsUrl")) {
        const nlohmann::json& v = j["analyticsUrl"];
        const std::string why = !v.is_string() ? "expected a string" : v.get<std::string>().empty() ? "" : engine::LinkPolicy::refusal(v.get<std::string>());
        if (!why.empty()) {
            if (error) *error = path + ": field \"analyticsUrl\": not a usable address (" + why + ")";
            return false;
        }
        out.analyticsUrl = v.get<std::string>();
    }
    return true;
}

} // namespace

bool GameSettings::load(const std::string& baseFile, const std::string& userFile, GameSettings& out, std::string* error) {
    // Starts from the defaults in the struct, not from what the caller's object held before.
    GameSettings s;
    if (!readInto(baseFile, true, s, error)) return false;
    if (!userFile.empty() && !readInto(userFile, false, s, error)) return false;
    // Needed fields are tested after both files, so one left out of the base file may still come
    // from the user's. If neither gives it, the message names the base file.
    if (s.packageName.empty()) {
        if (error) *error = baseFile + ": field \"packageName\": missing";
        return false;
    }
    const std::pair<const char*, const std::string*> required[] = {{"storeLinkFormat", &s.storeLinkFormat}, {"moreGamesUrl", &s.moreGamesUrl}};
    for (const auto& [field, value] : required) {
        if (value->empty()) {
            if (error) *error = baseFile + ": field \"" + field + "\": missing";
            return false;
        }
    }
    // The only write to the caller's object; on an earlier return it keeps its former contents.
    out = s;
    return true;
}

std::string GameSettings::baseFileIn(const std::string& contentDir) { return contentDir + "/settings.json"; }
