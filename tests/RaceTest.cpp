// Routes and races: every car that follows waypoints is handed its route when it is built and
// drives it; race levels carry a finish line whose data is checked at load, and the line judges
// each vehicle once, through its body, and never lets a wreck win.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "content/ArenaBuilder.h"
#include "content/ContentLibrary.h"
#include "content/GameplaySceneBuilder.h"
#include "content/JsonReader.h"
#include "content/LevelData.h"
#include "engine/core/Engine.h"
#include "engine/nav/NavMesh.h"
#include "engine/nav/NavSystem.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/store/Prefs.h"
#include "engine/vehicle/VehicleController.h"
#include "game/match/GamePlayHud.h"
#include "game/match/RaceLevelEnd.h"
#include "game/state/Tags.h"
#include "game/vehicles/AICarController.h"
#include "game/vehicles/AIWaypointsContainer.h"
#include "game/vehicles/HealthScript.h"
#include "support/GameSceneTest.h"
#include "support/LogCapture.h"
#include "support/ContentCopy.h"
#include "support/TempDir.h"

using namespace engine;

using support::ContentCopy;

namespace {

namespace fs = std::filesystem;
using Follow = AICarController::FollowType;

constexpr int kRaceLevel = 10; // of Derby and of Shooting

// A gameplay scene built from the saved keys, as the loader builds a match.
class MatchScene : public support::GameSceneTest {
protected:
    void play(int mode, int env, int level) {
        rt.reset();
        rt = std::make_unique<Runtime>();
        rt->addSystem<PhysicsWorld>();
        rt->addSystem<NavSystem>();
        Prefs::setInt("ModeSelection", mode);
        Prefs::setInt("EnvironmentSelection", env);
        Prefs::setInt("SelectedLevel", level);
        rt->build([] { GameplaySceneBuilder::build(); });
        rt->runFrames(2);
        hud = rt->findObjectOfType<GamePlayHud>();
        line = rt->findObjectOfType<RaceLevelEnd>();
        player = rt->findWithTag(Tags::Player);
        ASSERT_NE(hud, nullptr);
        ASSERT_NE(player, nullptr);
    }
    std::vector<GameObject*> opponents() const { return rt->findAllWithTag(Tags::Enemy); }
    void runSeconds(double s) { rt->advance(s); }
    bool won() const { return hud->matchEnded && !hud->matchFailed; }
    // Every solid collider of a vehicle enters the line, the cabin first.
    void cross(GameObject& car) {
        std::vector<Collider*> colliders = car.getComponentsInChildren<Collider>();
        for (auto it = colliders.rbegin(); it != colliders.rend(); ++it)
            if (!(*it)->isTrigger()) line->onTriggerEnter(**it);
    }

    std::unique_ptr<Runtime> rt;
    GamePlayHud* hud = nullptr;
    RaceLevelEnd* line = nullptr;
    GameObject* player = nullptr;
    support::LogCapture log;
};

// --- The cars that follow waypoints -------------------------------------------------------

class WaypointFollowerTest : public MatchScene {};

// They were built without a route, looked for one as they woke, found none, switched their AI
// off and stood still all match.
TEST_F(WaypointFollowerTest, EveryWaypointFollowerDrivesItsRouteFromTheStart) {
    struct Case {
        const char* what;
        int mode, env, level;
    };
    const Case cases[] = {
        {"Derby level 7 on arena 2", 0, 0, 7},     {"Derby level 7 on arena 0", 0, 2, 7},
        {"Derby level 15", 0, 0, 15},              {"Shooting level 6", 1, 0, 6},
        {"Shooting level 19", 1, 0, 19},           {"Derby race", 0, 0, kRaceLevel},
        {"Shooting race", 1, 0, kRaceLevel},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        play(c.mode, c.env, c.level);
        struct Start {
            AICarController* ai;
            Vector3 at;
        };
        std::vector<Start> followers;
        for (GameObject* e : opponents()) {
            auto* ai = e->getComponent<AICarController>();
            if (ai && ai->follow == Follow::FollowWayPoints) followers.push_back({ai, e->transform().position()});
        }
        ASSERT_FALSE(followers.empty());
        runSeconds(6);
        EXPECT_EQ(log.count(LogLevel::Error, "Waypoints Container"), 0);
        for (const Start& f : followers) {
            SCOPED_TRACE(f.ai->gameObject().name());
            EXPECT_TRUE(f.ai->enabled());
            ASSERT_NE(f.ai->waypointsContainer.get(), nullptr);
            // A racer keeps the way to the line it was given; a patroller has the arena's.
            if (line) EXPECT_EQ(f.ai->waypointsContainer.get(), line->route.get());
            else EXPECT_TRUE(f.ai->waypointsContainer->closed);
            EXPECT_GT(Vector3::distance(f.ai->transform().position(), f.at), 10.0f);
        }
    }
}

// A closed route leads from its last point back to the first; an open one (the way to a
// line) ends at its last point, which the car keeps driving at instead of starting over.
TEST_F(WaypointFollowerTest, AnOpenRouteEndsAtItsLastPoint) {
    for (bool closed : {true, false}) {
        SCOPED_TRACE(closed ? "closed" : "open");
        play(0, 0, 7);
        AICarController* ai = nullptr;
        for (GameObject* e : opponents())
            if (auto* a = e->getComponent<AICarController>(); a && a->follow == Follow::FollowWayPoints) ai = a;
        ASSERT_NE(ai, nullptr);
        // One point, where the car stands: it is the last and is reached at once.
        rt->build([&] {
            GameObject& route = GameObject::create("TestRoute");
            GameObject& point = GameObject::create("Point", &route.transform());
            point.transform().setPosition(ai->transform().position());
            auto& c = route.addComponent<AIWaypointsContainer>();
            c.waypoints.emplace_back(point);
            c.closed = closed;
            ai->waypointsContainer = &c;
        });
        const int lapsBefore = ai->lap;
        runSeconds(0.5);
        EXPECT_TRUE(ai->enabled());
        EXPECT_EQ(ai->currentWaypoint, 0);
        if (closed) EXPECT_GT(ai->lap, lapsBefore);
        else EXPECT_EQ(ai->lap, lapsBefore);
    }
}

// --- The finish line ----------------------------------------------------------------------

class RaceLevelEndTest : public MatchScene {};

TEST_F(RaceLevelEndTest, OnlyTheRaceLevelsCarryALineAndEveryOpponentRaces) {
    for (int mode : {0, 1}) {
        const auto& levels = mode == 0 ? LevelData::derby() : LevelData::shooting();
        for (const auto& l : levels) EXPECT_EQ(l.finishLine.has_value(), l.index == kRaceLevel) << mode << "/" << l.index;
        play(mode, 0, kRaceLevel);
        ASSERT_NE(line, nullptr);
        ASSERT_NE(line->route.get(), nullptr);
        EXPECT_FALSE(line->route->closed) << "the way ends at the line";
        for (GameObject* e : opponents()) EXPECT_EQ(e->getComponent<AICarController>()->follow, Follow::FollowWayPoints);
    }
}

// The outcome of each order of crossings, the line's triggers called as the physics world
// calls them, once for every collider of a vehicle.
TEST_F(RaceLevelEndTest, TheFirstOverTheLineDecidesTheRace) {
    struct Case {
        const char* what;
        std::vector<int> order; // -1 the player, otherwise an opponent's number
        bool ended, won;
        int opponentsOver;
    };
    const Case cases[] = {
        {"the player first, opponents a moment later", {-1, 0, 1}, true, true, 2},
        {"one opponent first: lost at once", {2}, true, false, 1},
        {"an opponent, then the player", {0, -1}, true, false, 1},
        {"an opponent twice over: still one", {0, 0}, true, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        play(0, 0, kRaceLevel);
        ASSERT_NE(line, nullptr);
        std::vector<GameObject*> cars = opponents();
        for (int who : c.order) cross(who < 0 ? *player : *cars[static_cast<size_t>(who)]);
        EXPECT_EQ(hud->matchEnded, c.ended);
        EXPECT_EQ(won(), c.won);
        EXPECT_EQ(line->PlayerNum, c.opponentsOver);
        for (int who : c.order) {
            if (who < 0) continue;
            GameObject& car = *cars[static_cast<size_t>(who)];
            EXPECT_FALSE(car.getComponent<AICarController>()->enabled()) << "an opponent over the line stops";
            EXPECT_FALSE(car.getComponent<VehicleController>()->enabled());
        }
    }
}

// Each of a vehicle's colliders enters on its own; the vehicle is the body they belong to,
// wherever in its hierarchy they sit.
TEST_F(RaceLevelEndTest, AnOpponentWithTwoChildCollidersCountsOnce) {
    play(1, 0, kRaceLevel);
    ASSERT_NE(line, nullptr);
    GameObject& car = *opponents().front();
    rt->build([&] {
        GameObject& bumper = GameObject::create("Bumper", &car.transform());
        bumper.transform().setLocalPosition({0, 0, 2.5f});
        bumper.addComponent<BoxCollider>().setSize({2, 0.4f, 0.3f});
    });
    rt->runFrames(1);
    std::vector<Collider*> solid;
    for (Collider* col : car.getComponentsInChildren<Collider>())
        if (!col->isTrigger()) solid.push_back(col);
    ASSERT_GE(solid.size(), 3u) << "the body's own collider, the cabin and the bumper";
    cross(car);
    EXPECT_EQ(line->PlayerNum, 1);
    EXPECT_EQ(line->crossedCount(), 1);
    EXPECT_TRUE(line->hasCrossed(car));
    // The player, still first of the players, has lost to it all the same.
    cross(*player);
    EXPECT_TRUE(hud->matchFailed);
}

// A Derby wreck is retagged "Player" as it is hidden; over the line it must not win the match
// for the player, and a player without health crossing wins nothing either.
TEST_F(RaceLevelEndTest, AWreckNeverWins) {
    play(0, 0, kRaceLevel);
    ASSERT_NE(line, nullptr);
    GameObject& wreck = *opponents().front();
    wreck.getComponent<HealthScript>()->Damage(1e6f);
    runSeconds(0.8); // at half speed: the retag comes 0.3 game seconds after the destruction
    ASSERT_TRUE(wreck.compareTag(Tags::Player)) << "the wreck carries the player's tag by now";
    cross(wreck);
    EXPECT_FALSE(hud->matchEnded);
    EXPECT_EQ(line->PlayerNum, 0);
    EXPECT_FALSE(line->hasCrossed(wreck));
    // The live player still wins the race.
    cross(*player);
    EXPECT_TRUE(won());

    play(0, 0, kRaceLevel);
    player->getComponent<HealthScript>()->Damage(1e6f);
    runSeconds(0.5);
    cross(*player);
    EXPECT_FALSE(won());
    EXPECT_FALSE(line->hasCrossed(*player));
}

// --- Route data ---------------------------------------------------------------------------

// Every patrol and race route point is on the arena's nav mesh, inside its fence, and each leg
// of a race route runs over the mesh unbroken (a car can drive it straight).
TEST(RaceContentTest, EveryRouteLiesOnTheNavMeshInsideTheFence) {
    const ContentLibrary& content = ContentLibrary::current();
    for (const ArenaData& a : content.arenas) {
        SCOPED_TRACE("arena " + std::to_string(a.index));
        Runtime rt;
        rt.addSystem<NavSystem>();
        std::shared_ptr<NavMesh> mesh;
        rt.build([&] { mesh = ArenaBuilder::build(a, nullptr).navMesh; });
        ASSERT_TRUE(mesh && mesh->isValid());
        auto onMesh = [&](const std::array<float, 2>& p) {
            EXPECT_TRUE(a.inside(p[0], p[1])) << p[0] << ", " << p[1];
            auto at = mesh->nearestPoint({p[0], 0, p[1]}, {0.5f, 2, 0.5f});
            ASSERT_TRUE(at.has_value()) << p[0] << ", " << p[1] << " is off the mesh";
            EXPECT_LT(Vector3::distance({at->x, 0, at->z}, {p[0], 0, p[1]}), 0.3f) << p[0] << ", " << p[1];
        };
        for (const auto& p : a.route) onMesh(p);
        // Derby plays on arenas 0 and 2, Shooting on arena 1.
        const auto& levels = a.index == 1 ? content.shooting : content.derby;
        for (const auto& l : levels) {
            if (!l.finishLine) continue;
            SCOPED_TRACE("level " + std::to_string(l.index));
            const auto& route = l.finishLine->route;
            onMesh(l.finishLine->position);
            for (size_t i = 0; i < route.size(); ++i) {
                onMesh(route[i]);
                const auto& from = i == 0 ? std::array<float, 2>{0, -30} : route[i - 1]; // the grid
                EXPECT_FALSE(mesh->raycast({from[0], 0, from[1]}, {route[i][0], 0, route[i][1]}))
                    << "leg to point " << i << " is blocked";
            }
        }
    }
}

TEST(RaceContentTest, BadFinishLinesAreRefusedByFileAndField) {
    using J = nlohmann::json;
    struct Case {
        const char* what;
        const char* file;
        std::function<void(J&)> change; // of the race level's "finishLine" (an arena file: the whole file)
        std::string needle;
    };
    const std::string at = "field \"levels[10].finishLine.";
    const std::vector<Case> cases = {
        {"a route point outside the fence", "levels/shooting.json", [](J& f) { f["route"][2] = {80, 0}; },
         at + "route[2]\": expected a point clear of the fences and props of arena 1 (outside the fence)"},
        {"a route point on a prop", "levels/derby.json", [](J& f) { f["route"][1] = {0, 0}; },
         at + "route[1]\": expected a point clear of the fences and props of arena 0 (on a prop)"},
        {"a route point against the fence", "levels/shooting.json", [](J& f) { f["route"][3] = {68, 10}; },
         "(against the fence)"},
        {"a last leg that misses the line", "levels/derby.json", [](J& f) { f["route"].back() = {-34, 20}; },
         at + "route\": expected a last leg (from the last point but one to the last) that crosses the line"},
        {"a gate wider than the arena", "levels/shooting.json", [](J& f) { f["width"] = 50; },
         at + "width\": expected a gate whose ends lie inside the fence of arena 1"},
        {"a gate over the grid", "levels/derby.json",
         [](J& f) {
             f["position"] = {0, -38};
             f["route"] = J::array({J::array({0, -20}), J::array({10, -30}), J::array({0, -45})});
         },
         at + "position\": expected a line clear of every car's start"},
        {"a route of one point", "levels/derby.json", [](J& f) { f["route"] = J::array({J::array({-32, -22})}); },
         at + "route\": expected a list of 2 to 64 entries"},
        {"a width that is no number", "levels/derby.json", [](J& f) { f["width"] = "wide"; }, at + "width\""},
        {"a patrol point behind the fence", "arenas/arena0.json", [](J& a) { a["route"][3] = {53, 0}; },
         "field \"route[3]\": expected a point inside the fence"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ContentCopy copy;
        const bool arena = std::string(c.file).starts_with("arenas/");
        copy.edit(c.file, [&](J& j) { c.change(arena ? j : j["levels"][kRaceLevel]["finishLine"]); });
        copy.expectRefused(c.file, c.needle);
    }
}

} // namespace
