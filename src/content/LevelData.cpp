/*
 * Turns level files into Level and Vs structures, checking while it reads so that a bad entry
 * stops the load with an error naming its field. Each loader parses its file into a local
 * document, walks it with JsonReader and copies the values out before that document goes out of
 * scope. Small helpers read one car, spawn or group, and rules that compare lists with each other
 * run once those lists are filled. The accessors at the end load nothing; they return what the
 * current ContentLibrary holds.
 */
#include "content/LevelData.h"

#include <tuple>

#include "content/ContentLibrary.h"
#include "content/JsonReader.h"

namespace {

// The position in this table is the number stored in Car::follow, so the order matters. A new name
// also needs the loop bound and the error text in readCar changed.
const char* kFollowNames[] = {"Player", "Flag", "Enemy", "AIPlayerCharacter", "FollowWayPoints"};

// The point must lie inside every arena given, not just one, and the first arena that excludes it
// is named. With an empty list any point passes.
void checkInside(const JsonReader& r, const std::string& key, float x, float z, const std::vector<ArenaData>& arenas) {
    for (const ArenaData& a : arenas)
        if (!a.inside(x, z)) r.fail(key, "a point inside the fence of arena " + std::to_string(a.index));
}

LevelData::Car readCar(const JsonReader& c, int vehicles, const std::vector<ArenaData>& arenas) {
    LevelData::Car car;
    car.vehicle = c.integer("vehicle", 0, vehicles - 1);
    auto p = c.vec2("position");
    car.x = p[0];
    car.z = p[1];
    checkInside(c, "position", car.x, car.z, arenas);
    car.heading = c.number("heading", 0.0f, -360.0f, 360.0f);
    const std::string follow = c.text("follow", "Player");
    // Marks "no match yet"; an unknown name leaves it at -1 and is refused below, while an absent
    // field reads as "Player" and gives 0.
    car.follow = -1;
    for (int i = 0; i < 5; ++i)
        if (follow == kFollowNames[i]) car.follow = i;
    if (car.follow < 0) c.fail("follow", "one of Player, Flag, Enemy, AIPlayerCharacter, FollowWayPoints");
    car.boss = c.boolean("boss", false);
    car.missile = c.boolean("missile", false);
    car.health = c.number("health", 0.0f, 0.0f, 100000.0f);
    // An absent gun keeps the default -1, and a file may also write -1 to say the same.
    if (c.has("gun")) car.gun = c.integer("gun", -1, LevelData::kGunKinds - 1);
    return car;
}

std::vector<LevelData::Car> readCars(const JsonReader& l, const std::string& key, int vehicles,
                                     const std::vector<ArenaData>& arenas) {
    std::vector<LevelData::Car> out;
    // An absent list gives no cars, which is valid here; loadKill later decides whether there are
    // enough for the waves.
    JsonReader arr = l.optionalList(key, LevelData::kMaxCars);
    for (size_t i = 0; i < arr.size(); ++i) out.push_back(readCar(arr.at(i), vehicles, arenas));
    return out;
}

LevelData::Spawn readSpawn(const JsonReader& s, const std::vector<ArenaData>& arenas) {
    auto p = s.vec2("position");
    checkInside(s, "position", p[0], p[1], arenas);
    return {p[0], p[1], s.number("heading", 0.0f, -360.0f, 360.0f)};
}

LevelData::SpawnGroup readGroup(const JsonReader& g, const std::vector<ArenaData>& arenas) {
    LevelData::SpawnGroup out;
    out.player = readSpawn(g.at("player"), arenas);
    for (const char* key : {"teamMates", "opponents"}) {
        JsonReader arr = g.at(key);
        // A value that is not an array has size 0, so this refuses it as well as a wrong count.
        if (arr.size() != 3) g.fail(key, "three spawn points");
        // Compared as std::string, since comparing the two char pointers would test addresses, not
        // text.
        auto& dst = std::string(key) == "teamMates" ? out.teamMates : out.opponents;
        for (size_t i = 0; i < 3; ++i) dst[i] = readSpawn(arr.at(i), arenas);
    }
    return out;
}

// A VS vehicle number; read as 64 bits so a huge number is refused, not wrapped.
int vehicleNumber(const JsonReader& list, size_t k, int vehicles) {
    // Indexed without a bounds check, so callers must first make sure the list has more than k
    // entries; both do so by demanding exactly three.
    const auto& v = list.json()[k];
    if (!v.is_number_integer() || v.get<long long>() < 0 || v.get<long long>() >= vehicles)
        list.fail("[" + std::to_string(k) + "]", "a vehicle number from 0 to " + std::to_string(vehicles - 1));
    return static_cast<int>(v.get<long long>());
}

} // namespace

bool LevelData::Level::hasBoss() const {
    // Looks through the second wave too, so a boss that has yet to appear already counts.
    for (const auto* list : {&opponents, &wave2})
        for (const Car& c : *list)
            if (c.boss) return true;
    return false;
}

std::vector<LevelData::Level> LevelData::loadKill(const std::string& file, int garageVehicles,
                                                  const std::vector<ArenaData>& arenas) {
    // Must outlive r and the readers made from it, which point into it.
    nlohmann::json j = JsonReader::parseFile(file);
    JsonReader r(file, j);
    JsonReader arr = r.list("levels", 1, kMaxLevels);
    std::vector<Level> out;
    for (size_t i = 0; i < arr.size(); ++i) {
        JsonReader l = arr.at(i);
        Level lv;
        lv.index = l.integer("index", 0, static_cast<int>(kMaxLevels) - 1);
        // Makes the index equal the place in the returned vector, so a gap, a duplicate or a
        // reordered entry is refused.
        if (lv.index != static_cast<int>(i)) l.fail("index", "the level's position in the list (" + std::to_string(i) + ")");
        lv.objective = l.text("objective", "");
        JsonReader waves = l.list("WaveTask", 1, kMaxWaves);
        // No wave can ask for more kills than a level can hold cars, so the total fits easily.
        long long total = 0;
        for (size_t w = 0; w < waves.size(); ++w) {
            // The upper limit is 128, twice the 64 cars one list may hold, as opponents and wave2
            // are capped separately.
            int kills = waves.at(w).integer(1, static_cast<int>(2 * kMaxCars));
            lv.WaveTask.push_back(kills);
            total += kills;
        }
        lv.opponents = readCars(l, "opponents", garageVehicles, arenas);
        lv.wave2 = readCars(l, "wave2", garageVehicles, arenas);
        // A wave that asks for more kills than there are opponents could never be won.
        if (lv.WaveTask[0] > static_cast<int>(lv.opponents.size()))
            l.fail("WaveTask", "a first wave no larger than the opponents (" + std::to_string(lv.opponents.size()) + ")");
        // Counts both lists together: with 3 opponents and 4 in wave2, tasks of 3 and 4 pass, but
        // 3 and 5 ask for 8 kills from 7 cars and are refused.
        if (total > static_cast<long long>(lv.opponents.size() + lv.wave2.size()))
            l.fail("WaveTask", "a total no larger than opponents plus wave2 (" +
                                   std::to_string(lv.opponents.size() + lv.wave2.size()) + ")");
        // The second group is shown at the first wave change, so a level with a single wave would
        // never bring it in.
        if (!lv.wave2.empty() && lv.WaveTask.size() < 2) l.fail("wave2", "a level with at least two waves");
        // The tuples hold pointers into lv, so one loop body fills either barrel's flag and
        // position. An absent barrel leaves its flag false.
        for (auto [key, has, pos] : {std::tuple{"drumBarrel", &lv.hasDrumBarrel, &lv.drumBarrel},
                                     std::tuple{"woodBarrel", &lv.hasWoodBarrel, &lv.woodBarrel}}) {
            if (!l.has(key)) continue;
            *pos = l.vec2(key);
            checkInside(l, key, (*pos)[0], (*pos)[1], arenas);
            *has = true;
        }
        if (l.has("finishLine")) {
            // Gathers the start points of both groups for the finish line's reader, so this has to
            // follow the two readCars calls.
            std::vector<std::array<float, 2>> starts;
            for (const auto* list : {&lv.opponents, &lv.wave2})
                for (const Car& c : *list) starts.push_back({c.x, c.z});
            lv.finishLine = FinishLineData::read(l.at("finishLine"), arenas, starts);
        }
        lv.intro = l.boolean("intro", false);
        // Rewards are optional, but once a row exists its three fields are required and have no
        // fallback.
        JsonReader rows = l.optionalList("rewardAssignments", kMaxRewards);
        for (size_t k = 0; k < rows.size(); ++k) {
            JsonReader row = rows.at(k);
            Reward rw;
            rw.rewardType = row.integer("rewardType", 0, 1);
            rw.itemsType = row.integer("itemsType", 0, 1);
            rw.value = row.integer("value", 1, 1000);
            lv.rewardAssignments.push_back(rw);
        }
        out.push_back(std::move(lv));
    }
    return out;
}

LevelData::Vs LevelData::loadVs(const std::string& file, int vsVehicles, const std::vector<ArenaData>& arenas01,
                                const std::vector<ArenaData>& arenas2) {
    nlohmann::json j = JsonReader::parseFile(file);
    JsonReader r(file, j);
    Vs vs;
    JsonReader teams = r.list("teams", 1, kMaxLevels);
    for (size_t t = 0; t < teams.size(); ++t) {
        JsonReader team = teams.at(t);
        // Raised on the list with an index key, so the path reads like "teams[2]".
        if (team.size() != 3) teams.fail("[" + std::to_string(t) + "]", "three vehicle numbers");
        std::array<int, 3> cars{};
        for (size_t k = 0; k < 3; ++k) cars[k] = vehicleNumber(team, k, vsVehicles);
        vs.teams.push_back(cars);
    }
    JsonReader spawns = r.at("spawns");
    // Each group is checked against its own arenas, because the spawn points of one group need not
    // fit inside the fences of the other.
    vs.arenas0and1 = readGroup(spawns.at("arenas0and1"), arenas01);
    vs.arena2 = readGroup(spawns.at("arena2"), arenas2);
    JsonReader levels = r.list("levels", 1, kMaxLevels);
    for (size_t i = 0; i < levels.size(); ++i) {
        JsonReader l = levels.at(i);
        VsLevel lv;
        lv.index = l.integer("index", 0, static_cast<int>(kMaxLevels) - 1);
        // The same rule as for the kill levels: the index must match the place in the list.
        if (lv.index != static_cast<int>(i)) l.fail("index", "the level's position in the list (" + std::to_string(i) + ")");
        lv.objective = l.text("objective", "");
        JsonReader en = l.at("enemyNumbers");
        // Has to run before the loop below, which reads entries 0 to 2 without checking that they
        // exist.
        if (en.size() != 3) l.fail("enemyNumbers", "three vehicle numbers");
        for (size_t k = 0; k < 3; ++k) lv.enemyNumbers.push_back(vehicleNumber(en, k, vsVehicles));
        vs.levels.push_back(lv);
    }
    return vs;
}

// Asks for the current library on each call and caches nothing here, as do the two accessors
// below.
const std::vector<LevelData::Level>& LevelData::derby() { return ContentLibrary::current().derby; }

const std::vector<LevelData::Level>& LevelData::shooting() { return ContentLibrary::current().shooting; }

const LevelData::Vs& LevelData::vs() { return ContentLibrary::current().vs; }
