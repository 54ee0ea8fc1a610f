/*
 * Reads the vehicle catalogue from a JSON file and checks it on the way in. Loading parses the
 * file, turns each entry of the garage and VS lists into a VehicleData, then reads the optional
 * price lists and checks the list sizes. A value out of range stops the load with an error naming
 * the field, so no partly read catalogue is returned. Optional parts that are absent keep the
 * defaults set in the header.
 */
#include "content/VehicleData.h"

#include "content/ContentLibrary.h"
#include "content/JsonReader.h"

namespace {

// Starts from a default VehicleData and overwrites it field by field. The ranges stand next to
// each read, so a new field needs its limits here as well as its default in the struct.
VehicleData readVehicle(const JsonReader& v) {
    VehicleData d;
    d.index = v.integer("index", 0, VehicleData::kMaxVehicles - 1);
    d.name = v.text("name");
    JsonReader body = v.at("body");
    d.bodySize = body.vec3("size", 0.0f, VehicleData::kMaxBodySize);
    // vec3 applies one range to all three sides, so the smallest width, height and length are
    // checked separately.
    if (d.bodySize.x < 1 || d.bodySize.y < 0.5f || d.bodySize.z < 2) body.fail("size", "at least [1, 0.5, 2] metres");
    d.color = body.color("color");
    d.mass = v.number("mass", 300.0f, 20000.0f);
    d.engineForce = v.number("engineForce", 500.0f, 100000.0f);
    d.maxSpeed = v.number("maxSpeed", 20.0f, 400.0f);
    d.steerAngle = v.number("steerAngle", 5.0f, 60.0f);
    d.health = v.number("health", 1.0f, 100000.0f);
    d.price = v.integer("price", 0, INT32_MAX);
    JsonReader w = v.at("wheels");
    d.wheelRadius = w.number("radius", 0.15f, 1.5f);
    d.suspension = w.number("suspension", 0.05f, 1.0f);
    d.stiffness = w.number("stiffness", 1.0f, 200.0f);
    d.friction = w.number("friction", 0.1f, 20.0f);
    // Optional: content folders written before guns had a look keep loading.
    if (v.has("gun")) {
        using G = VehicleData::GunLook;
        JsonReader g = v.at("gun");
        d.gun.barrels = g.integer("barrels", 1, G::kMaxBarrels);
        // The current value is passed as the fallback, so a missing key leaves the default in
        // place.
        d.gun.barrelLength = g.number("barrelLength", d.gun.barrelLength, G::kMinLength, G::kMaxLength);
        const std::string housing = g.text("housing", "box");
        if (!G::housingByName(housing, d.gun.housing)) g.fail("housing", "\"box\", \"drum\", \"turret\" or \"shield\"");
        if (g.has("color")) d.gun.color = g.color("color");
    }
    // Optional: without a look block the vehicle is a plain saloon.
    if (v.has("look")) {
        using L = VehicleData::Look;
        JsonReader k = v.at("look");
        L& o = d.look;
        o.hood = k.number("hood", o.hood, 0.05f, 0.5f);
        o.trunk = k.number("trunk", o.trunk, 0.0f, 0.5f);
        o.beltline = k.number("beltline", o.beltline, 0.2f, 0.9f);
        // The lower limit depends on the beltline, which must be read first. A beltline of 0.9
        // asks for a roof of at least 0.95, which the default of 0.97 still meets.
        o.roof = k.number("roof", o.roof, o.beltline + 0.05f, 1.0f);
        o.taper = k.number("taper", o.taper, 0.0f, 0.45f);
        o.rake = k.number("rake", o.rake, 0.0f, 1.0f);
        o.rearRake = k.number("rearRake", o.rearRake, 0.0f, 1.0f);
        o.noseDrop = k.number("noseDrop", o.noseDrop, 0.0f, 0.8f);
        o.clearance = k.number("clearance", o.clearance, -0.6f, 1.5f);
        o.arches = k.number("arches", o.arches, 0.0f, 0.2f);
        o.bumper = k.number("bumper", o.bumper, 0.0f, 0.3f);
        o.ram = k.boolean("ram", o.ram);
        // These integer reads take no fallback, so has() decides whether the default stays.
        o.spoiler = k.has("spoiler") ? k.integer("spoiler", 0, L::kMaxSpoiler) : o.spoiler;
        o.cage = k.boolean("cage", o.cage);
        o.exhausts = k.has("exhausts") ? k.integer("exhausts", 0, L::kMaxExhausts) : o.exhausts;
        o.stacks = k.boolean("stacks", o.stacks);
        o.rust = k.number("rust", o.rust, 0.0f, 1.0f);
        o.number = k.has("number") ? k.integer("number", 0, L::kMaxNumber) : o.number;
        if (k.has("trim")) o.trim = k.color("trim");
        // Each passes its own range at 0.5, yet together they would take the whole length; the
        // limit keeps at least a fifth for the cabin.
        if (o.hood + o.trunk > 0.8f) k.fail("trunk", "hood and trunk together at most 0.8 of the length");
    }
    return d;
}

} // namespace

// Leaves out unchanged when the name is unknown, so the caller must look at the result.
bool VehicleData::GunLook::housingByName(const std::string& name, Housing& out) {
    if (name == "box") out = Housing::Box;
    else if (name == "drum") out = Housing::Drum;
    else if (name == "turret") out = Housing::Turret;
    else if (name == "shield") out = Housing::Shield;
    else return false;
    return true;
}

VehicleData::Catalog VehicleData::load(const std::string& file) {
    nlohmann::json j = JsonReader::parseFile(file);
    JsonReader r(file, j);
    Catalog c;
    for (const char* list : {"garage", "vs"}) {
        JsonReader arr = r.list(list, 1, static_cast<size_t>(kMaxVehicles));
        auto& out = std::string(list) == "garage" ? c.garage : c.vs;
        for (size_t i = 0; i < arr.size(); ++i) {
            VehicleData d = readVehicle(arr.at(i));
            // Index and position must agree, so a vehicle can be found by using its index in the
            // list. This also rules out duplicates and gaps.
            if (d.index != static_cast<int>(i)) arr.at(i).fail("index", "the vehicle's position in the list (" + std::to_string(i) + ")");
            out.push_back(d);
        }
    }
    // Optional: content folders written before the shops had prices keep the defaults.
    auto prices = [&](const char* key, size_t max, std::vector<int>& out) {
        if (!r.has(key)) return;
        JsonReader arr = r.list(key, 1, max);
        // gunPrices starts with three default prices; without clearing, the file's prices would be
        // added after them.
        out.clear();
        for (size_t i = 0; i < arr.size(); ++i) out.push_back(arr.at(i).integer(0, INT32_MAX));
    };
    prices("gunPrices", static_cast<size_t>(kMaxGuns), c.gunPrices);
    prices("vsTeamPrices", static_cast<size_t>(kMaxVehicles), c.vsTeamPrices);
    // The list read above accepts 1 to 100 entries, so the garage's exact size needs its own
    // check.
    if (c.garage.size() != 15) r.fail("garage", "15 vehicles");
    if (c.vs.empty()) r.fail("vs", "at least one vehicle");
    return c;
}

const VehicleData::Catalog& VehicleData::builtIn() { return ContentLibrary::current().vehicles; }
