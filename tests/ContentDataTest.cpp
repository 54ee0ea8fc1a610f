// The data files: every arena and vehicle loads, and bad files are refused by field.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "content/ArenaData.h"
#include "content/JsonReader.h"
#include "content/VehicleData.h"

namespace {

TEST(ContentDataTest, ThreeDistinctClosedArenas) {
    std::set<std::string> names;
    for (int i = 0; i < ArenaData::Count; ++i) {
        ArenaData a = ArenaData::loadIndex(i);
        EXPECT_EQ(a.index, i);
        names.insert(a.name);
        EXPECT_GE(a.fencePoints.size(), 3u);
        EXPECT_GE(a.opponents.size(), 7u) << "room for eight vehicles";
        EXPECT_FALSE(a.route.empty());
        EXPECT_FALSE(a.brakeZones.empty());
        for (auto& w : a.route) EXPECT_TRUE(a.inside(w[0], w[1])) << "arena " << i << " route point outside";
        EXPECT_FALSE(a.inside(a.floorSize[0], a.floorSize[1])) << "the fence closes the field";
    }
    EXPECT_EQ(names.size(), 3u);
}

TEST(ContentDataTest, FifteenGarageVehiclesDifferInEveryRespect) {
    const auto& c = VehicleData::builtIn();
    ASSERT_EQ(c.garage.size(), 15u);
    EXPECT_FALSE(c.vs.empty());
    std::set<float> mass, power, health, steer;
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

TEST(ContentDataTest, BadFilesNameTheFileAndTheField) {
    namespace fs = std::filesystem;
    std::string base = std::string(DERBY_DATA_DIR) + "/arenas/arena0.json";
    nlohmann::json good = JsonReader::parseFile(base);
    struct Case { std::string field; nlohmann::json value; std::string needle; };
    std::vector<Case> cases = {
        {"fence", nlohmann::json::object({{"points", {{0, 0}, {1, 1}}}, {"height", 2}, {"thickness", 1}, {"color", {1, 1, 1}}}),
         "\"fence.points\": expected at least 3"},
        {"sky", "dusk", "\"sky\": expected \"day\" or \"night\""},
        {"index", 7, "\"index\": expected a whole number from 0 to 2"},
        {"route", "north", "\"route\""},
    };
    std::string path = (fs::temp_directory_path() / "derby-arena-bad.json").string();
    for (const Case& c : cases) {
        nlohmann::json j = good;
        j[c.field] = c.value;
        std::ofstream(path) << j.dump();
        try {
            ArenaData::load(path);
            ADD_FAILURE() << c.field << " accepted";
        } catch (const JsonReader::Error& e) {
            std::string m = e.what();
            EXPECT_NE(m.find(path), std::string::npos) << m;
            EXPECT_NE(m.find(c.needle), std::string::npos) << m;
        }
    }
    std::ofstream(path) << "{ not json";
    EXPECT_THROW(ArenaData::load(path), JsonReader::Error);
    fs::remove(path);
}

} // namespace
