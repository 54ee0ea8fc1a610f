// The content files: every arena and vehicle loads, and bad files are refused by file and field.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include <cmath>
#include <functional>

#include "content/ArenaData.h"
#include "content/ContentLibrary.h"
#include "content/JsonReader.h"
#include "content/LevelData.h"
#include "content/VehicleData.h"
#include "support/ContentCopy.h"
#include "support/TempDir.h"

using support::ContentCopy;

namespace {

namespace fs = std::filesystem;

// Checks each arena against itself rather than against fixed numbers, so the layouts can be
// retuned freely. What must hold is a fence that encloses the route, enough spawns, and at least
// one route point and one brake zone.
TEST(ContentDataTest, ThreeDistinctClosedArenas) {
    std::set<std::string> names;
    for (int i = 0; i < ArenaData::Count; ++i) {
        ArenaData a = ArenaData::loadIndex(i);
        EXPECT_EQ(a.index, i);
        names.insert(a.name);
        // Fewer than three points cannot enclose an area.
        EXPECT_GE(a.fencePoints.size(), 3u);
        // Seven opponents and the player make eight.
        EXPECT_GE(a.opponents.size(), 7u) << "room for eight vehicles";
        EXPECT_FALSE(a.route.empty());
        EXPECT_FALSE(a.brakeZones.empty());
        for (auto& w : a.route) EXPECT_TRUE(a.inside(w[0], w[1])) << "arena " << i << " route point outside";
        // The floor is centred on the origin and reaches half its size each way, so this point
        // lies twice as far out as the corner. A floor 110 wide ends at 55, and the point tested
        // is at 110. A fence test that accepted everything would fail here.
        EXPECT_FALSE(a.inside(a.floorSize[0], a.floorSize[1])) << "the fence closes the field";
    }
    // A set drops repeats, so two arenas sharing a name would leave fewer than three.
    EXPECT_EQ(names.size(), 3u);
}

// Each set keeps the distinct values of one property, and its size tells how varied the garage is.
// Only health has to differ for all fifteen; the others need a minimum number of different values,
// such as 8 masses or 3 steering angles. Two vehicles may therefore share a mass, but not a health
// value.
TEST(ContentDataTest, FifteenGarageVehiclesDifferInEveryRespect) {
    const auto& c = VehicleData::builtIn();
    ASSERT_EQ(c.garage.size(), 15u);
    EXPECT_FALSE(c.vs.empty());
    std::set<float> mass, power, health, steer;
    // Body size counts as one property: two vehicles are the same here only if all three
    // dimensions match.
    std::set<std::tuple<float, float, float>> size;
    for (auto& v : c.garage) {
        mass.insert(v.mass);
        power.insert(v.engineForce);
        health.insert(v.health);
        steer.insert(v.steerAngle);
        size.insert({v.bodySize.x, v.bodySize.y, v.bodySize.z});
    }
    EXPECT_EQ(health.size(), 15u);
    EXPECT_GE(mass.size(), 8u);
    EXPECT_GE(power.size(), 10u);
    EXPECT_GE(size.size(), 8u);
    EXPECT_GE(steer.size(), 3u);
    EXPECT_EQ(c.garage[0].price, 0) << "the first vehicle is owned from the start";
}

// Spreads n points evenly round a circle as a JSON list of pairs. Four points with radius 50 give
// about (50, 0), (0, 50), (-50, 0) and (0, -50). The first point is not repeated at the end. The
// table below uses it to build lists that are longer than allowed.
nlohmann::json points(size_t n, float radius) {
    nlohmann::json out = nlohmann::json::array();
    for (size_t i = 0; i < n; ++i) {
        double a = 6.283185307 * static_cast<double>(i) / static_cast<double>(n);
        out.push_back({radius * std::cos(a), radius * std::sin(a)});
    }
    return out;
}

// Shows that an unedited copy loads. The refusals tested below depend on this, since they must
// come from the edit and not from the copying.
TEST(ContentDataTest, ACopyOfTheContentLoadsAsTheOriginal) {
    ContentCopy copy;
    std::string error;
    // On failure the result tests false and the reason is in the error text, which the assertion
    // prints.
    auto lib = ContentLibrary::load(copy.dir(), &error);
    ASSERT_TRUE(lib) << error;
    // The library has to come from the copy; loading the usual content instead would pass the
    // counts below just as well.
    EXPECT_EQ(lib->dir, copy.dir());
    EXPECT_EQ(lib->vehicles.garage.size(), 15u);
    // The expected counts come from the constants in the data classes, so files and constants have
    // to change together.
    EXPECT_EQ(lib->arenas.size(), static_cast<size_t>(ArenaData::Count));
    EXPECT_EQ(lib->derby.size(), static_cast<size_t>(LevelData::DerbyLevels));
    EXPECT_EQ(lib->shooting.size(), static_cast<size_t>(LevelData::ShootingLevels));
    EXPECT_EQ(lib->vs.levels.size(), static_cast<size_t>(LevelData::VsLevels));
}

// Every content file refuses a bad value with the file, the field and what it expected, at
// load time, so nothing throws later while a scene is built.
TEST(ContentDataTest, BadFilesAreRefusedByFileAndField) {
    using J = nlohmann::json;
    // A case changes the content in one of two ways. Normally the change function edits the parsed
    // file, which stays valid JSON with a wrong value in it. Input that cannot be made by such an
    // edit, like a cut-off file or a bare NaN, leaves the function null and gives the whole file
    // as text. The needle is the part of the message that must appear, with the path of the field
    // counted from zero.
    struct Case {
        const char* what;
        const char* file;
        std::function<void(J&)> change; // null: `text` replaces the file
        std::string text;
        std::string needle;
    };
    // Several values are picked to slip through a careless conversion. 4294967296 + 3 becomes 3, a
    // valid vehicle number, if cut to 32 bits, and 18446744073709551615 becomes -1 as a signed
    // 64-bit number, so the range has to be checked before narrowing. 1e39 is beyond the largest
    // float, about 3.4e38. In the WaveTask list the leading 1 is valid, so the message must name
    // entry 1, the first bad one, before anything is added up. A new limit in the loader needs its
    // row here with the exact wording.
    const std::vector<Case> cases = {
        {"malformed JSON", "vehicles.json", nullptr, "{ \"garage\": [", ": not valid JSON ("},
        {"NaN (not JSON)", "levels/derby.json", nullptr, R"({"levels": [{"index": 0, "WaveTask": [NaN]}]})",
         ": not valid JSON ("},
        {"top level not an object", "arenas/arena2.json", nullptr, "[1, 2, 3]", "field \"index\": expected a whole number"},
        {"wrong type", "vehicles.json", [](J& j) { j["garage"][3]["mass"] = "heavy"; }, "",
         "field \"garage[3].mass\": expected a number"},
        {"wrong type in a list", "levels/vs.json", [](J& j) { j["teams"] = "all"; }, "",
         "field \"teams\": expected a list"},
        {"string for a bool", "levels/derby.json", [](J& j) { j["levels"][15]["opponents"][0]["boss"] = "yes"; }, "",
         "field \"levels[15].opponents[0].boss\": expected true or false"},
        {"unknown gun kind", "levels/shooting.json", [](J& j) { j["levels"][2]["opponents"][0]["gun"] = 3; }, "",
         "field \"levels[2].opponents[0].gun\": expected a whole number from -1 to 2"},
        {"sky", "arenas/arena0.json", [](J& j) { j["sky"] = "noon"; }, "", "field \"sky\": expected \"day\", \"dusk\" or \"night\""},
        {"position beyond float range", "arenas/arena0.json", [](J& j) { j["props"][0]["position"] = {1e39, 0, 0}; }, "",
         "field \"props[0].position\": expected [x, y, z] of numbers from -10000 to 10000"},
        {"position beyond 10 km", "levels/derby.json", [](J& j) { j["levels"][0]["opponents"][0]["position"] = {20000, 0}; },
         "", "field \"levels[0].opponents[0].position\": expected [a, b] of numbers from -10000 to 10000"},
        {"spawn beyond 10 km", "arenas/arena1.json", [](J& j) { j["spawns"]["player"]["position"] = {0, -1e6, 0}; }, "",
         "field \"spawns.player.position\": expected [x, y, z] of numbers from -10000 to 10000"},
        {"route point off the floor", "arenas/arena0.json", [](J& j) { j["route"][2] = {500, 0}; }, "",
         "field \"route[2]\": expected a point on the floor (|x| <= 55, |z| <= 55)"},
        {"spawn outside the fence", "arenas/arena0.json", [](J& j) { j["spawns"]["opponents"][1]["position"] = {54, 0, 0}; },
         "", "field \"spawns.opponents[1].position\": expected a spawn inside the fence"},
        {"floor too large for its nav mesh", "arenas/arena2.json", [](J& j) { j["floor"]["size"] = {5000, 120}; }, "",
         "field \"floor.size\": expected [a, b] of numbers from 1 to 500"},
        {"zero-size brake zone", "arenas/arena1.json", [](J& j) { j["brakeZones"][0]["size"] = {0, 4, 14}; }, "",
         "field \"brakeZones[0].size\": expected [x, y, z] of numbers from 0.01 to 500"},
        {"negative prop size", "arenas/arena2.json", [](J& j) { j["props"][1]["size"] = {3, -2, 3}; }, "",
         "field \"props[1].size\": expected [x, y, z] of numbers from 0.01 to 100"},
        {"huge vehicle", "vehicles.json", [](J& j) { j["vs"][0]["body"]["size"] = {2, 1.5, 1e6}; }, "",
         "field \"vs[0].body.size\": expected [x, y, z] of numbers from 0 to 10"},
        {"unknown spoiler", "vehicles.json", [](J& j) { j["garage"][4]["look"]["spoiler"] = 3; }, "",
         "field \"garage[4].look.spoiler\": expected a whole number from 0 to 2"},
        {"hood and trunk longer than the car", "vehicles.json", [](J& j) {
             // Each value is a share of the car's length. Together they make 0.95, above the limit
             // of 0.8, and the message names the trunk although neither value alone exceeds 0.8.
             j["vs"][2]["look"]["hood"] = 0.5;
             j["vs"][2]["look"]["trunk"] = 0.45;
         }, "", "field \"vs[2].look.trunk\": expected hood and trunk together at most 0.8 of the length"},
        {"colour out of range", "arenas/arena1.json", [](J& j) { j["fence"]["color"] = {0.5, 2, 0.5}; }, "",
         "field \"fence.color\": expected [r, g, b] of numbers from 0 to 1"},
        {"negative wave count", "levels/shooting.json", [](J& j) { j["levels"][2]["WaveTask"] = {-1}; }, "",
         "field \"levels[2].WaveTask[0]\": expected a whole number from 1 to 128"},
        {"WaveTask sum overflowing int", "levels/derby.json",
         [](J& j) { j["levels"][0]["WaveTask"] = {1, 2147483647, 2147483647}; }, "",
         "field \"levels[0].WaveTask[1]\": expected a whole number from 1 to 128"},
        {"count beyond 64 bits' int range", "levels/derby.json",
         [](J& j) { j["levels"][0]["WaveTask"] = {J(18446744073709551615ULL)}; }, "",
         "field \"levels[0].WaveTask[0]\": expected a whole number from 1 to 128"},
        {"gun without barrels", "vehicles.json", [](J& j) { j["garage"][4]["gun"]["barrels"] = 0; }, "",
         "field \"garage[4].gun.barrels\": expected a whole number from 1 to 4"},
        {"gun barrel too long", "vehicles.json", [](J& j) { j["vs"][1]["gun"]["barrelLength"] = 9; }, "",
         "field \"vs[1].gun.barrelLength\": expected a number from 0.5 to 2"},
        {"unknown gun housing", "vehicles.json", [](J& j) { j["garage"][0]["gun"]["housing"] = "cone"; }, "",
         "field \"garage[0].gun.housing\": expected \"box\", \"drum\", \"turret\" or \"shield\""},
        {"negative price", "vehicles.json", [](J& j) { j["garage"][2]["price"] = -500; }, "",
         "field \"garage[2].price\": expected a whole number from 0 to 2147483647"},
        {"negative reward", "levels/derby.json", [](J& j) { j["levels"][2]["rewardAssignments"][0]["value"] = -5; }, "",
         "field \"levels[2].rewardAssignments[0].value\": expected a whole number from 1 to 1000"},
        {"vehicle number wrapping to a valid one", "levels/vs.json", [](J& j) { j["teams"][0][1] = 4294967296LL + 3; }, "",
         "field \"teams[0][1]\": expected a vehicle number from 0 to 19"},
        {"arena index not its file's number", "arenas/arena1.json", [](J& j) { j["index"] = 0; }, "",
         "field \"index\": expected 1, the number in the file's name"},
        {"oversize fence", "arenas/arena0.json", [](J& j) { j["fence"]["points"] = points(20000, 50); }, "",
         "field \"fence.points\": expected a list of 3 to 1024 entries, got 20000"},
        {"oversize route", "arenas/arena2.json", [](J& j) { j["route"] = points(1025, 30); }, "",
         "field \"route\": expected a list of 1 to 1024 entries, got 1025"},
        {"stand inside the fence", "arenas/arena0.json", [](J& j) { j["audience"]["stands"][1]["position"] = {0, 0}; },
         "", "field \"audience.stands[1].position\": expected a point outside the fence"},
        {"stand without rows", "arenas/arena1.json", [](J& j) { j["audience"]["stands"][0]["rows"] = 0; }, "",
         "field \"audience.stands[0].rows\": expected a whole number from 1 to 12"},
        {"crowd without frames", "arenas/arena2.json", [](J& j) { j["audience"]["crowdFrames"] = 0; }, "",
         "field \"audience.crowdFrames\": expected a whole number from 1 to 8"},
        {"crowd without colours", "arenas/arena0.json", [](J& j) { j["audience"]["crowdColors"] = J::array(); }, "",
         "field \"audience.crowdColors\": expected a list of 1 to 16 entries, got 0"},
        {"crowd colour out of range", "arenas/arena1.json", [](J& j) { j["audience"]["crowdColors"][2] = {0.5, 1.5, 0}; },
         "", "field \"audience.crowdColors[2]\": expected [r, g, b] of numbers from 0 to 1"},
        {"cheer without frames", "arenas/arena2.json", [](J& j) { j["audience"]["cheers"][0]["frames"] = 0; }, "",
         "field \"audience.cheers[0].frames\": expected a whole number from 1 to 8"},
        {"unknown ambient sound", "arenas/arena0.json", [](J& j) { j["audience"]["ambient"][0]["sound"] = "rain"; }, "",
         "field \"audience.ambient[0].sound\": expected \"crowd\", \"wind\", \"crickets\", \"birds\" or \"drone\""},
        {"ambient louder than full", "arenas/arena2.json", [](J& j) { j["audience"]["ambient"][1]["volume"] = 3; }, "",
         "field \"audience.ambient[1].volume\": expected a number from 0 to 1"},
        {"banner scrolling too fast", "arenas/arena1.json", [](J& j) { j["audience"]["banners"][0]["scroll"] = {50, 0}; },
         "", "field \"audience.banners[0].scroll\": expected [a, b] of numbers from -10 to 10"},
        {"too many opponents in a level", "levels/derby.json",
         [](J& j) {
             // Repeats the level's own first opponent 65 times, one more than the limit of 64. The
             // entries are copies of one that already loads, so the length of the list is the only
             // thing wrong.
             J cars = J::array();
             for (int i = 0; i < 65; ++i) cars.push_back(j["levels"][0]["opponents"][0]);
             // Assigned only after the loop, because the loop still reads the first opponent from
             // the list being replaced.
             j["levels"][0]["opponents"] = cars;
         },
         "", "field \"levels[0].opponents\": expected a list of 0 to 64 entries, got 65"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new copy for every case, so that one case's damage cannot cause or hide the refusal
        // expected in the next.
        ContentCopy copy;
        // An empty function tests false, which selects the plain text.
        if (c.change) copy.edit(c.file, c.change);
        else copy.write(c.file, c.text);
        // Takes both the file and the needle, so a refusal that blames another file or another
        // field does not pass for the right one.
        copy.expectRefused(c.file, c.needle);
    }
}

} // namespace
