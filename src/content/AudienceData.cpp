/*
 * Turns an arena's optional "audience" object into an AudienceData, checking values as they are
 * copied. The lists are read one after another, with a cap on each, and a bad value goes to
 * JsonReader's fail calls, so the caller gets a complete result or an error. The arena's own data
 * is needed first, because stands are tested against its fence.
 */
#include "content/AudienceData.h"

#include <cmath>

#include "content/ArenaData.h"
#include "content/JsonReader.h"

namespace {

std::array<float, 3> colorHere(const JsonReader& c) {
    const nlohmann::json& j = c.json();
    std::array<float, 3> out{};
    if (!j.is_array() || j.size() != 3) c.failHere("[r, g, b] of numbers from 0 to 1");
    for (size_t i = 0; i < 3; ++i) {
        if (!j[i].is_number()) c.failHere("[r, g, b] of numbers from 0 to 1");
        const double v = j[i].get<double>();
        // Written as a negated range test so that NaN, which fails both comparisons, is refused
        // along with -0.1 or 1.5.
        if (!(v >= 0 && v <= 1)) c.failHere("[r, g, b] of numbers from 0 to 1");
        out[i] = static_cast<float>(v);
    }
    return out;
}

} // namespace

AudienceData AudienceData::read(const JsonReader& arena, const ArenaData& a) {
    AudienceData d;
    if (!arena.json().is_object() || !arena.json().contains("audience")) return d;
    JsonReader r = arena.at("audience");
    JsonReader stands = r.optionalList("stands", kMaxStands);
    for (size_t i = 0; i < stands.size(); ++i) {
        JsonReader s = stands.at(i);
        Stand st;
        st.position = s.vec2("position");
        // A stand inside the fence would wall off part of the arena the nav mesh counts as open.
        if (a.inside(st.position[0], st.position[1])) s.fail("position", "a point outside the fence");
        st.length = s.number("length", 2.0f, 200.0f);
        st.rows = s.integer("rows", 1, kMaxRows);
        d.stands.push_back(st);
    }
    d.crowdFrames = r.integer("crowdFrames", 1, kMaxFrames);
    JsonReader colors = r.list("crowdColors", 1, kMaxColors);
    for (size_t i = 0; i < colors.size(); ++i) d.crowdColors.push_back(colorHere(colors.at(i)));
    JsonReader cheers = r.optionalList("cheers", kMaxCheers);
    for (size_t i = 0; i < cheers.size(); ++i) {
        JsonReader c = cheers.at(i);
        // The braces fill Cheer in its declared member order, so the struct and these reads have
        // to stay in step; banners and signs below work the same way.
        d.cheers.push_back({c.vec3("position"), c.number("size", 0.5f, 20.0f), c.integer("frames", 1, kMaxFrames)});
    }
    JsonReader banners = r.optionalList("banners", kMaxBanners);
    for (size_t i = 0; i < banners.size(); ++i) {
        JsonReader b = banners.at(i);
        d.banners.push_back({b.vec3("position"), b.number("heading", 0.0f, -360.0f, 360.0f), b.vec2("size", 0.1f, 200.0f),
                             b.vec2("scroll", -10.0f, 10.0f)});
    }
    JsonReader signs = r.optionalList("signs", kMaxSigns);
    for (size_t i = 0; i < signs.size(); ++i) {
        JsonReader s = signs.at(i);
        d.signs.push_back({s.vec3("position"), s.number("size", 0.5f, 20.0f)});
    }
    JsonReader ambient = r.optionalList("ambient", kMaxAmbient);
    for (size_t i = 0; i < ambient.size(); ++i) {
        JsonReader s = ambient.at(i);
        Ambient amb{s.text("sound"), s.number("volume", 0.0f, 1.0f)};
        bool known = false;
        // Comparing a std::string with a const char* tests the text, not the pointer. The names in
        // the message below are written out by hand, so a new entry in kSounds needs adding there
        // too.
        for (const char* k : kSounds) known = known || amb.sound == k;
        if (!known) s.fail("sound", "\"crowd\", \"wind\", \"crickets\", \"birds\" or \"drone\"");
        d.ambient.push_back(amb);
    }
    d.fpsText = r.boolean("fpsText", false);
    return d;
}
