#include "content/ArenaData.h"

#include "content/JsonReader.h"

ArenaData ArenaData::load(const std::string& file) {
    nlohmann::json j = JsonReader::parseFile(file);
    JsonReader r(file, j);
    ArenaData a;
    a.index = r.integer("index", 0, Count - 1);
    a.name = r.text("name");
    a.sky = r.text("sky", "day");
    if (a.sky != "day" && a.sky != "night") r.fail("sky", "\"day\" or \"night\"");
    JsonReader floor = r.at("floor");
    a.floorSize = floor.vec2("size");
    a.floorColor = floor.color("color");
    JsonReader fence = r.at("fence");
    JsonReader pts = fence.at("points");
    if (pts.size() < 3) fence.fail("points", "at least 3 [x, z] points");
    for (size_t i = 0; i < pts.size(); ++i) a.fencePoints.push_back(pts.at(i).vec2());
    a.fenceHeight = fence.number("height", 0.5f, 20.0f);
    a.fenceThickness = fence.number("thickness", 0.1f, 10.0f);
    a.fenceColor = fence.color("color");
    if (r.has("props")) {
        JsonReader props = r.at("props");
        for (size_t i = 0; i < props.size(); ++i) {
            JsonReader p = props.at(i);
            Prop prop;
            prop.kind = p.text("kind");
            if (prop.kind != "box" && prop.kind != "drum") p.fail("kind", "\"box\" or \"drum\"");
            prop.tag = p.text("tag", "Untagged");
            prop.position = p.vec3("position");
            prop.size = p.vec3("size");
            if (prop.size.x <= 0 || prop.size.y <= 0 || prop.size.z <= 0) p.fail("size", "positive sizes");
            prop.heading = p.number("heading", 0.0f, -360.0f, 360.0f);
            prop.color = p.color("color");
            a.props.push_back(prop);
        }
    }
    JsonReader route = r.at("route");
    if (route.size() < 1) r.fail("route", "at least one [x, z] waypoint");
    for (size_t i = 0; i < route.size(); ++i) a.route.push_back(route.at(i).vec2());
    if (r.has("brakeZones")) {
        JsonReader zones = r.at("brakeZones");
        for (size_t i = 0; i < zones.size(); ++i) {
            JsonReader z = zones.at(i);
            a.brakeZones.push_back({z.vec3("position"), z.vec3("size"), z.number("targetSpeed", 1.0f, 400.0f)});
        }
    }
    JsonReader spawns = r.at("spawns");
    JsonReader player = spawns.at("player");
    a.player = {player.vec3("position"), player.number("heading", -360.0f, 360.0f)};
    JsonReader opp = spawns.at("opponents");
    if (opp.size() < 1) spawns.fail("opponents", "at least one spawn");
    for (size_t i = 0; i < opp.size(); ++i) {
        JsonReader o = opp.at(i);
        a.opponents.push_back({o.vec3("position"), o.number("heading", -360.0f, 360.0f)});
    }
    for (auto& s : a.opponents)
        if (!a.inside(s.position.x, s.position.z)) throw JsonReader::Error(file + ": field \"spawns.opponents\": expected every spawn inside the fence");
    if (!a.inside(a.player.position.x, a.player.position.z))
        throw JsonReader::Error(file + ": field \"spawns.player\": expected a spawn inside the fence");
    return a;
}

ArenaData ArenaData::loadIndex(int index) {
    return load(std::string(DERBY_DATA_DIR) + "/arenas/arena" + std::to_string(index) + ".json");
}

bool ArenaData::inside(float x, float z) const {
    bool in = false;
    size_t n = fencePoints.size();
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
        auto [xi, zi] = fencePoints[i];
        auto [xj, zj] = fencePoints[j];
        if (((zi > z) != (zj > z)) && (x < (xj - xi) * (z - zi) / (zj - zi) + xi)) in = !in;
    }
    return in;
}
