/*
 * Reads an arena's optional "dressing" object into a DressingData that starts from its defaults.
 * Names are checked against fixed tables or the known texture kinds, and a refused name gets a
 * message listing the allowed ones. The ArenaData passed in must already hold its floor and props,
 * since patches and prop looks are checked against them.
 */
#include "content/DressingData.h"

#include <algorithm>
#include <iterator>

#include "content/ArenaData.h"
#include "content/JsonReader.h"
#include "engine/render/ProceduralTexture.h"

namespace {

template <size_t N>
bool oneOf(const std::string& s, const char* const (&names)[N]) {
    return std::find_if(std::begin(names), std::end(names), [&](const char* n) { return s == n; }) != std::end(names);
}

// Words the choices for an error message from the same table oneOf searches, so the two cannot
// drift apart. Three names a, b and c give "a", "b" or "c".
template <size_t N>
std::string listed(const char* const (&names)[N]) {
    std::string out;
    for (size_t i = 0; i < N; ++i) out += (i ? (i + 1 == N ? " or \"" : ", \"") : "\"") + std::string(names[i]) + "\"";
    return out;
}

std::string surfaces() {
    std::string out;
    for (int i = 0; i < static_cast<int>(engine::ProceduralTexture::Kind::Count); ++i)
        out += (i ? ", \"" : "\"") + std::string(engine::ProceduralTexture::name(static_cast<engine::ProceduralTexture::Kind>(i))) + "\"";
    return "one of " + out;
}

std::string surface(const JsonReader& r, const std::string& key, const std::string& fallback) {
    std::string s = r.text(key, fallback);
    engine::ProceduralTexture::Kind k;
    // parse is called for its verdict alone; the kind it fills in is dropped and the name is kept.
    // The fallback takes the same path, so a default has to be a known surface too.
    if (!engine::ProceduralTexture::parse(s, k)) r.fail(key, surfaces());
    return s;
}

} // namespace

DressingData DressingData::read(const JsonReader& arena, const ArenaData& a) {
    DressingData d;
    if (!arena.has("dressing")) return d;
    JsonReader r = arena.at("dressing");
    d.present = true;
    if (r.has("seed")) d.seed = static_cast<uint32_t>(r.integer("seed", 0, 1 << 30));
    d.ground = surface(r, "ground", d.ground);
    d.texelMetres = r.number("texelMetres", d.texelMetres, 0.005f, 0.5f);
    JsonReader patches = r.optionalList("patches", kMaxPatches);
    for (size_t i = 0; i < patches.size(); ++i) {
        JsonReader p = patches.at(i);
        Patch patch;
        patch.surface = surface(p, "surface", "mud");
        patch.position = p.vec2("position");
        // Only the position point is tested, so a patch's edges may reach past the floor.
        if (!a.onFloor(patch.position[0], patch.position[1])) p.fail("position", "a point on the floor");
        patch.size = p.vec2("size", 0.5f, ArenaData::kMaxFloorSize);
        patch.heading = p.number("heading", 0.0f, -360.0f, 360.0f);
        d.patches.push_back(patch);
    }
    d.walls = r.text("walls", d.walls);
    if (!oneOf(d.walls, kWalls)) r.fail("walls", listed(kWalls));
    JsonReader masts = r.optionalList("masts", kMaxMasts);
    for (size_t i = 0; i < masts.size(); ++i) {
        JsonReader m = masts.at(i);
        d.masts.push_back({m.vec2("position"), m.number("height", 16.0f, 4.0f, 60.0f)});
    }
    if (r.has("lampColor")) d.lampColor = r.color("lampColor");
    JsonReader looks = r.optionalList("props", ArenaData::kMaxPoints);
    if (looks.size() > a.props.size()) r.fail("props", "at most one look per prop (" + std::to_string(a.props.size()) + ")");
    for (size_t i = 0; i < looks.size(); ++i) {
        const nlohmann::json& j = looks.at(i).json();
        // The type test has to come first: get<std::string>() on a non-string throws the JSON
        // library's own error, which would bypass the message given here.
        if (!j.is_string() || !oneOf(j.get<std::string>(), kLooks)) looks.at(i).failHere(listed(kLooks));
        d.propLooks.push_back(j.get<std::string>());
    }
    return d;
}
