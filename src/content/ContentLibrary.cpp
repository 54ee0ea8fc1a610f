/*
 * Reads a content folder into one library and keeps the library that scenes are built from in a
 * single shared slot. Levels are loaded last, because they are given the vehicle counts and the
 * arenas. The slot is filled either by use() or, on first demand, from the default folder.
 */
#include "content/ContentLibrary.h"

#include <stdexcept>

#include "content/ContentDir.h"
#include "content/JsonReader.h"

namespace {

std::shared_ptr<const ContentLibrary>& installed() {
    static std::shared_ptr<const ContentLibrary> library;
    return library;
}

} // namespace

std::shared_ptr<const ContentLibrary> ContentLibrary::load(const std::string& dir) {
    auto lib = std::make_shared<ContentLibrary>();
    lib->dir = dir;
    lib->vehicles = VehicleData::load(dir + "/vehicles.json");
    // The level calls below index arenas 0, 1 and 2 directly, so ArenaData::Count has to stay at 3
    // or more.
    for (int i = 0; i < ArenaData::Count; ++i)
        lib->arenas.push_back(ArenaData::load(dir + "/arenas/arena" + std::to_string(i) + ".json", i));
    const auto& a = lib->arenas;
    const int garage = static_cast<int>(lib->vehicles.garage.size());
    // Derby plays on arenas 0 and 2, Shooting on arena 1; VS spawn groups serve arenas 0 and
    // 1, and arena 2.
    lib->derby = LevelData::loadKill(dir + "/levels/derby.json", garage, {a[0], a[2]});
    lib->shooting = LevelData::loadKill(dir + "/levels/shooting.json", garage, {a[1]});
    // VS levels count both vehicle lists: with 5 in garage and 3 in vs, 8 is passed here, where
    // the kill levels get 5.
    lib->vs = LevelData::loadVs(dir + "/levels/vs.json", garage + static_cast<int>(lib->vehicles.vs.size()),
                                {a[0], a[1]}, {a[2]});
    auto& teamPrices = lib->vehicles.vsTeamPrices;
    // Without prices in the file, team t costs t * 3000: 0, 3000, 6000 and so on. This waits for
    // the levels because the number of teams comes from vs.json.
    if (teamPrices.empty())
        for (size_t t = 0; t < lib->vs.teams.size(); ++t) teamPrices.push_back(static_cast<int>(t) * 3000);
    if (teamPrices.size() != lib->vs.teams.size())
        throw JsonReader::Error(dir + "/vehicles.json: vsTeamPrices: one price per VS team (" +
                                std::to_string(lib->vs.teams.size()) + ")");
    return lib;
}

std::shared_ptr<const ContentLibrary> ContentLibrary::load(const std::string& dir, std::string* error) {
    try {
        return load(dir);
    } catch (const JsonReader::Error& e) {
        if (error) *error = e.what();
        return nullptr;
    }
}

std::shared_ptr<const ContentLibrary> ContentLibrary::shared() {
    auto& lib = installed();
    if (!lib) {
        std::string error;
        std::string dir = ContentDir::resolve("", &error);
        if (dir.empty()) throw JsonReader::Error(error);
        lib = load(dir);
    }
    return lib;
}

// The reference is good only while something owns the library. A call to use() may free it, so
// longer holders take shared() instead.
const ContentLibrary& ContentLibrary::current() { return *shared(); }

void ContentLibrary::use(std::shared_ptr<const ContentLibrary> library) { installed() = std::move(library); }

const ArenaData& ContentLibrary::arena(int index) const {
    if (index < 0 || index >= static_cast<int>(arenas.size()))
        throw std::out_of_range("no arena " + std::to_string(index));
    return arenas[static_cast<size_t>(index)];
}
