// The arena hazards' rules where a script cannot reach (one component at a time), their data
// (refused by file and field; clear of every spawn) and what the nav mesh is told of them.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>

#include "content/ArenaBuilder.h"
#include "content/ContentLibrary.h"
#include "content/JsonReader.h"
#include "content/VehicleFactory.h"
#include "engine/physics/PhysicsWorld.h"
#include "game/vehicles/AICarController.h"
#include "engine/core/Engine.h"
#include "engine/nav/NavMesh.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/vehicle/VehicleController.h"
#include "game/arena/DownCollider.h"
#include "game/arena/EnvHurdles.h"
#include "game/arena/Respawn.h"
#include "game/arena/SpiderController.h"
#include "game/arena/destroyparticles.h"
#include "game/arena/healthactive.h"
#include "game/state/Tags.h"
#include "game/vehicles/CarCrashRules.h"
#include "game/vehicles/HealthScript.h"
#include "support/GameSceneTest.h"
#include "support/PhysicsScene.h"
#include "support/ContentCopy.h"
#include "support/TempDir.h"

using namespace engine;

using support::ContentCopy;

namespace {

namespace fs = std::filesystem;

class HazardRulesTest : public support::GameSceneTest {};

// A vehicle root with a HealthScript and a child collider, as the factory builds them.
struct Car {
    GameObject& root;
    Collider& part;
    HealthScript& health;
    // hp becomes both the starting and the current health, so the car begins undamaged at that
    // value. The only collider sits on the child "Cabin", so a trigger meets a part and has to
    // find its way up to the root with the tag and the health.
    static Car make(const char* tag, float hp = 100) {
        GameObject& r = GameObject::create("Car");
        r.setTag(tag);
        auto& h = r.addComponent<HealthScript>();
        h.startingHealth = h.currentHealth = hp;
        GameObject& cabin = support::box("Cabin", {}, {1, 1, 1}, &r.transform());
        return {r, *cabin.getComponent<BoxCollider>(), h};
    }
};

// Each case starts with a fresh spider and plays its landings from zero, so the rows read as one
// timeline. Set 1 ends on landing 4, set 2 three later on landing 7, and set 1 again four later on
// landing 11. Landing 10 therefore still shows two changes.
TEST_F(HazardRulesTest, SpiderSetsChangeAfterFourThenThreeLandingsAndNeverWithoutAWalkingSet) {
    struct Case {
        const char* what;
        bool set1, set2;
        int landings;
        int changes;
        bool set1After;
    };
    const Case cases[] = {
        {"three landings of set 1", true, false, 3, 0, true},
        {"the fourth ends set 1", true, false, 4, 1, false},
        {"set 2 ends three landings later", true, false, 7, 2, true},
        {"set 1 again needs four", true, false, 10, 2, true},
        {"and the fourth of them", true, false, 11, 3, false},
        {"set 2 first: four", false, true, 4, 1, true},
        {"no set walking", false, false, 50, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Runtime rt;
        auto& spider = GameObject::create("Spider").addComponent<SpiderController>();
        EnvHurdles* legs[8];
        for (auto*& l : legs) l = &GameObject::create("Leg").addComponent<EnvHurdles>();
        // legs[n] is leg n + 1. These two lines list the legs by set, 1, 3, 6 and 8 and then 2, 4,
        // 5 and 7, so legs[0] and legs[1] can stand for one set each in the checks below.
        spider.spiderLeg1 = legs[0], spider.spiderLeg3 = legs[2], spider.spiderLeg6 = legs[5], spider.spiderLeg8 = legs[7];
        spider.spiderLeg2 = legs[1], spider.spiderLeg4 = legs[3], spider.spiderLeg5 = legs[4], spider.spiderLeg7 = legs[6];
        spider.set1Running = c.set1;
        spider.set2Running = c.set2;
        for (int i = 0; i < c.landings; ++i) spider.SpiderLegDec();
        EXPECT_EQ(spider.setChanges, c.changes);
        EXPECT_EQ(spider.set1Running, c.set1After);
        // The held and released flags are compared only once a change has happened, since it is
        // the change that is expected to set them.
        if (c.changes > 0) {
            // The walking set is released, the other held.
            EXPECT_EQ(legs[0]->spiderLegDown, !c.set1After);
            EXPECT_EQ(legs[1]->spiderLegDown, c.set1After);
        }
    }
}

TEST_F(HazardRulesTest, KillVolumeTakesVehiclePartsOnlyAndStopsOnceTheCarIsDestroyed) {
    support::PhysicsScene s;
    auto& pit = support::box("Pit", {}).addComponent<DownCollider>();
    // One blow takes 1000, as the tougher car below shows, so 50 health is gone at the first
    // touch.
    Car enemy = Car::make(Tags::Enemy, 50);
    pit.onTriggerEnter(enemy.part);
    EXPECT_TRUE(enemy.health.wreck);
    // A destroyed car staying inside is not struck again (its destruction would repeat).
    const float after = enemy.health.currentHealth;
    pit.onTriggerStay(enemy.part);
    EXPECT_FLOAT_EQ(enemy.health.currentHealth, after);
    // The count has to stay at one, which shows that the second call was turned away and did not
    // merely leave the health unchanged.
    EXPECT_EQ(pit.hits, 1);
    // One that lived through the blow is struck again while it stays.
    Car tough = Car::make(Tags::Enemy, 2500);
    pit.onTriggerEnter(tough.part);
    EXPECT_FLOAT_EQ(tough.health.currentHealth, 1500);
    pit.onTriggerStay(tough.part);
    EXPECT_FLOAT_EQ(tough.health.currentHealth, 500);
    pit.onTriggerStay(tough.part);
    EXPECT_TRUE(tough.health.wreck);

    // A collider on a root object, and a part of an untagged object, are no vehicle's.
    GameObject& root = support::box("Loose", {});
    root.setTag(Tags::Enemy);
    auto& h = root.addComponent<HealthScript>();
    pit.onTriggerEnter(*root.getComponent<BoxCollider>());
    EXPECT_FLOAT_EQ(h.currentHealth, 100);
    // Here it is the other way round: the collider is a proper child part with health above it,
    // and only the tag is wrong.
    Car crate = Car::make("Untagged");
    pit.onTriggerEnter(crate.part);
    pit.onTriggerStay(crate.part);
    EXPECT_FLOAT_EQ(crate.health.currentHealth, 100);
    // A team-mate is not the kill volume's.
    Car mate = Car::make(Tags::AIPlayerCharacter);
    pit.onTriggerEnter(mate.part);
    EXPECT_FLOAT_EQ(mate.health.currentHealth, 100);
}

// The car's own sensor volumes (the push field reaches about three metres ahead of its nose)
// meeting the kill volume are not the car driving in: only a solid part is.
TEST_F(HazardRulesTest, KillVolumeIgnoresTheCarsTriggerVolumes) {
    support::PhysicsScene s;
    auto& pit = support::box("Pit", {}).addComponent<DownCollider>();
    for (const char* tag : {Tags::Player, Tags::Enemy}) {
        SCOPED_TRACE(tag);
        Car car = Car::make(tag);
        // The field hangs on the same tagged car as the cabin, so the volume could find the car
        // through it just as well. Being a trigger is what has to rule it out.
        GameObject& field = support::box("PushField", {0, 0, 3}, {2, 1, 3}, &car.root.transform());
        auto& sensor = *field.getComponent<BoxCollider>();
        sensor.setTrigger(true);
        pit.onTriggerEnter(sensor);
        pit.onTriggerStay(sensor);
        EXPECT_FLOAT_EQ(car.health.currentHealth, 100);
        EXPECT_FALSE(car.health.wreck);
        // The cabin of the same car is sent in afterwards, to show that the car itself could be
        // struck all along and only the sensor was ignored.
        pit.onTriggerEnter(car.part);
        EXPECT_LT(car.health.currentHealth, 1) << "its body coming in still counts";
    }
    // One hit for each of the two tags. A sensor that was counted would push this above two even
    // if the health had been left alone.
    EXPECT_EQ(pit.hits, 2);
}

TEST_F(HazardRulesTest, HealthPickupHealsOnlyAHurtLivePlayer) {
    support::PhysicsScene s;
    struct Case {
        const char* what;
        const char* tag;
        float health;
        bool wreck;
        bool taken;
    };
    // The last two cases fail for different reasons: one player has health below zero without
    // being marked a wreck, the other is marked a wreck with its health at exactly 0. Both have to
    // be refused, so neither test can stand in for the other.
    const Case cases[] = {
        {"hurt player", Tags::Player, 40, false, true},
        {"player at full health", Tags::Player, 100, false, false},
        {"hurt opponent", Tags::Enemy, 40, false, false},
        {"destroyed player", Tags::Player, -20, false, false},
        {"an opponent's wreck under the player's tag", Tags::Player, 0, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameObject& pickObj = support::box("Pickup", {});
        auto& pick = pickObj.addComponent<healthactive>();
        GameObject& car = support::box("Car", {});
        car.setTag(c.tag);
        auto& h = car.addComponent<HealthScript>();
        h.currentHealth = c.health;
        h.wreck = c.wreck;
        // The collider sits on the tagged object itself here, unlike the kill volume's cars, where
        // it belongs to a child.
        pick.onTriggerEnter(*car.getComponent<BoxCollider>());
        EXPECT_EQ(pick.taken, c.taken);
        // A taken pick-up switches its own object off, and one that was refused stays active for
        // the next car.
        EXPECT_EQ(pickObj.activeSelf(), !c.taken);
        // Healing goes up to the full 100 and does not add a fixed amount, while a refused car
        // keeps exactly the health it came with.
        EXPECT_FLOAT_EQ(h.currentHealth, c.taken ? 100.0f : c.health);
    }
}

TEST_F(HazardRulesTest, RespawnCarriesTheWholeBodyNotThePart) {
    support::PhysicsScene s;
    GameObject& node = GameObject::create("Node");
    node.transform().setPosition({5, 2, -7});
    auto& area = support::box("Area", {}).addComponent<Respawn>();
    area.RespawnNode = &node;
    GameObject& car = GameObject::create("Car");
    car.transform().setPosition({1, 1, 1});
    car.addComponent<Rigidbody>();
    // The box is placed in world space, so 0.5 above a car at (1, 1, 1) becomes a local offset of
    // (0, 0.5, 0). That offset is checked again after the move.
    GameObject& cabin = support::box("Cabin", {1, 1.5f, 1}, {1, 0.5f, 1}, &car.transform());
    // The cabin touches the area, but the Rigidbody is on its parent. Moving only the touching
    // object would put the cabin at the node and leave the car behind.
    area.onTriggerEnter(*cabin.getComponent<BoxCollider>());
    EXPECT_EQ(car.transform().position(), (Vector3{5, 2, -7}));
    EXPECT_EQ(cabin.transform().localPosition(), (Vector3{0, 0.5f, 0})) << "the part stays on its car";
    // With neither a parent nor a Rigidbody there is nothing larger to carry, so the object that
    // touched the area is moved itself.
    GameObject& loose = support::box("Crate", {0, 0, 0});
    area.onTriggerEnter(*loose.getComponent<BoxCollider>());
    EXPECT_EQ(loose.transform().position(), (Vector3{5, 2, -7}));
    EXPECT_EQ(area.respawns, 2);
}

TEST_F(HazardRulesTest, EffectRemovesItself2Point5SecondsAfterEachActivation) {
    Runtime rt;
    rt.setFrameDelta(0.05f);
    GameObject& fx = GameObject::create("Puff");
    fx.setActive(false);
    // The component is added while its object is inactive, and five seconds pass before
    // activation. The countdown must therefore start when the object becomes active and not when
    // the component is made.
    fx.addComponent<destroyparticles>();
    rt.advance(5);
    EXPECT_FALSE(fx.isPendingDestroy()) << "never active yet";
    fx.setActive(true);
    rt.advance(2.4);
    EXPECT_FALSE(fx.isPendingDestroy());
    // The object is expected to be gone after the next advance, so it is watched through a Ref,
    // which then reads as null. Touching fx itself at that point would use a destroyed object.
    Ref<GameObject> ref(fx);
    // 2.4 and 0.3 seconds make 2.7, a few frames of 0.05 past the limit of 2.5, so the removal has
    // time to be carried out.
    rt.advance(0.3);
    EXPECT_FALSE(ref.get());
}

TEST_F(HazardRulesTest, SpringPopsOnceForACarWhoseCollidersAllArriveInOneStep) {
    Runtime rt;
    rt.setFrameDelta(0.02f);
    GameObject& pad = support::box("Spring", {});
    auto& spring = pad.addComponent<EnvHurdles>();
    spring.spring = true;
    Car car = Car::make(Tags::Player);
    // Gives the car a second collider, this time on its root. The chain goes back through the
    // object only to end with a pointer to that same new collider.
    auto* body = car.root.addComponent<BoxCollider>().gameObject().getComponent<BoxCollider>();
    // Both calls come with no frame between them, which is how two colliders of one car look when
    // they arrive in the same step. The spring may count them as one visit only.
    spring.onTriggerEnter(car.part);
    spring.onTriggerEnter(*body);
    // 0.2 seconds are ten frames of 0.02, enough for the pad to be fully up. After three more
    // seconds it has to be back at its starting height.
    rt.advance(0.2);
    EXPECT_EQ(spring.springPops, 1);
    EXPECT_NEAR(pad.transform().position().y, EnvHurdles::kSpringRise, 1e-5f);
    rt.advance(3.0);
    EXPECT_NEAR(pad.transform().position().y, 0, 1e-5f);
}

// The cage's heading is where the nose points along the ground; a car on its nose is told by
// its roof.
TEST_F(HazardRulesTest, CageRightsEveryOverturnedPoseToItsHeading) {
    support::PhysicsScene s;
    struct Case {
        const char* what;
        Quaternion pose;
        bool lifted;
        float heading;
    };
    // With a pitch of 90 degrees the nose points straight down and has no heading, but the roof
    // then faces 70. Pitched back by 120 degrees the nose points up and behind, so its direction
    // along the ground is 70 - 180 = -110. Rolling alone leaves the nose where it was, so those
    // cases keep their yaw.
    const Case cases[] = {
        {"on its roof", Quaternion::euler(0, 40, 180), true, 40},
        {"on its side", Quaternion::euler(0, -120, 90), true, -120},
        {"on its nose", Quaternion::euler(0, 70, 0) * Quaternion::euler(90, 0, 0), true, 70},
        {"tipped back over its tail", Quaternion::euler(0, 70, 0) * Quaternion::euler(-120, 0, 0), true, -110},
        {"upright", Quaternion::euler(0, 15, 0), false, 15},
        {"leaning 45 degrees", Quaternion::euler(0, 15, 45), false, 15},
    };
    GameObject& cage = support::box("Cage", {});
    cage.setTag(Tags::CageHurdle);
    cage.getComponent<BoxCollider>()->setTrigger(true);
    // This volume is a trigger like the cage and lacks only the tag, so meeting it must not lift
    // anything.
    GameObject& other = support::box("Other", {0, 5, 0});
    other.getComponent<BoxCollider>()->setTrigger(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameObject& car = GameObject::create("Car");
        car.setTag(Tags::Enemy);
        auto& vc = car.addComponent<VehicleController>();
        auto& rules = car.addComponent<CarCrashRules>();
        s.rt.runFrames(1);
        car.transform().setPositionAndRotation({3, 0.4f, -2}, c.pose);
        rules.onVehicleTrigger(vc, *other.getComponent<BoxCollider>(), 0); // not a cage
        rules.onVehicleTrigger(vc, *cage.getComponent<BoxCollider>(), 1);  // staying is no meeting
        rules.onVehicleTrigger(vc, *cage.getComponent<BoxCollider>(), 0);
        rules.onVehicleTrigger(vc, *cage.getComponent<BoxCollider>(), 0); // a second collider, same step
        EXPECT_EQ(rules.cageLifts, c.lifted ? 1 : 0);
        if (c.lifted) {
            // The car was put at a height of 0.4 and a lift raises it by 10. Two lifts in the same
            // step would leave it at 20.4.
            EXPECT_NEAR(car.transform().position().y, 10.4f, 1e-4f);
            EXPECT_NEAR(car.transform().up().y, 1, 1e-4f);
            const Vector3 f = car.transform().forward();
            // remainder folds the difference into -180 to 180, so 250 and -110 degrees count as
            // the same heading.
            EXPECT_NEAR(std::remainder(std::atan2(f.x, f.z) * Mathf::Rad2Deg - c.heading, 360.0f), 0, 0.05f);
        }
        s.rt.runFrames(1);
        rules.onVehicleTrigger(vc, *cage.getComponent<BoxCollider>(), 0);
        EXPECT_EQ(rules.cageLifts, c.lifted ? 1 : 0) << "upright now: the landing does not lift it again";
        // Each pose gets a new car, and the old one is cleared away with a frame before the next
        // is made.
        destroy(car);
        s.rt.runFrames(1);
    }
}

// ---------------------------------------------------------------- data

TEST(HazardDataTest, BadHazardsAreRefusedByFileAndField) {
    using J = nlohmann::json;
    // change edits the parsed JSON of the named file, and needle is the text the refusal must
    // contain, with the full path to the field and its index.
    struct Case {
        const char* what;
        const char* file;
        std::function<void(J&)> change;
        std::string needle;
    };
    // Each case makes one edit to content that is otherwise left as it was, so the message must be
    // about that edit. The wording of the reader's errors is part of what is checked, and changing
    // it means changing the needles.
    const std::vector<Case> cases = {
        {"not an object", "arenas/arena0.json", [](J& j) { j["hazards"] = J::array(); }, "field \"hazards\": expected an object"},
        {"turbine on a spawn", "arenas/arena0.json", [](J& j) { j["hazards"]["turbines"][0]["position"] = {-30, 0, 30}; },
         "field \"hazards.turbines[0].position\": expected a point whose hazard keeps 3 m clear of every spawn"},
        {"hammer outside the fence", "arenas/arena0.json", [](J& j) { j["hazards"]["hammers"][1]["position"] = {54, 0, 0}; },
         "field \"hazards.hammers[1].position\": expected a point inside the fence"},
        {"turbine spinning too fast", "arenas/arena0.json", [](J& j) { j["hazards"]["turbines"][1]["speed"] = 100000; },
         "field \"hazards.turbines[1].speed\": expected a whole number from -720 to 720"},
        {"no such spider set", "arenas/arena1.json", [](J& j) { j["hazards"]["spiders"][0]["startingSet"] = 3; },
         "field \"hazards.spiders[0].startingSet\": expected a whole number from 0 to 2"},
        {"still leg", "arenas/arena1.json", [](J& j) { j["hazards"]["spiders"][0]["legSpeed"] = 0; },
         "field \"hazards.spiders[0].legSpeed\": expected a whole number from 1 to 360"},
        {"flat water", "arenas/arena2.json", [](J& j) { j["hazards"]["water"][0]["size"] = {0, 8}; },
         "field \"hazards.water[0].size\": expected [a, b] of numbers from 2 to 40"},
        {"cage without a heading number", "arenas/arena2.json", [](J& j) { j["hazards"]["cages"][1]["heading"] = "north"; },
         "field \"hazards.cages[1].heading\": expected a number"},
        {"too many springs", "arenas/arena1.json",
         [](J& j) {
             J list = J::array();
             // The list is filled with 17 copies of an entry that is already in the file, so the
             // entries themselves give no new reason to refuse it and only the count, one over 16,
             // is wrong.
             for (int i = 0; i < 17; ++i) list.push_back(j["hazards"]["springs"][0]);
             j["hazards"]["springs"] = list;
         },
         "field \"hazards.springs\": expected a list of 0 to 16 entries, got 17"},
        {"respawn node outside", "arenas/arena2.json",
         [](J& j) { j["hazards"]["respawns"] = {{{"position", {0, 0, -20}}, {"size", {4, 4}}, {"node", {300, 1, 0}}}}; },
         "field \"hazards.respawns[0].node\": expected a point inside the fence"},
        {"health pick-up position missing", "arenas/arena0.json", [](J& j) { j["hazards"]["healthPickups"][0].erase("position"); },
         "field \"hazards.healthPickups[0].position\": expected [x, y, z]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh copy for every case keeps one edit from being carried into the next and leaves
        // the shipped content untouched.
        ContentCopy copy;
        copy.edit(c.file, c.change);
        copy.expectRefused(c.file, c.needle);
    }
}

// A hazard reduced to a circle on the ground: its centre in x and z and how far it reaches from
// there. kind is used only in the failure message.
struct Footprint {
    const char* kind;
    float x, z, reach;
};

// Turns the hazard lists into circles so that one distance test can serve them all. A new kind of
// hazard has to be added here before the spacing test can see it.
std::vector<Footprint> footprints(const HazardData& h) {
    std::vector<Footprint> out;
    for (const auto& t : h.turbines) out.push_back({"turbine", t.position.x, t.position.z, HazardData::reach(t)});
    for (const auto& m : h.hammers) out.push_back({"hammer", m.position.x, m.position.z, HazardData::reach(m)});
    for (const auto& s : h.spiders) out.push_back({"spider", s.position.x, s.position.z, HazardData::kSpiderReach + 1});
    // The corner of a square is about 0.707 of its side away from the centre, so 0.75 covers the
    // whole pad whichever way it is turned. A side of 2 would give 1.5, against a corner at 1.41.
    for (const auto& p : h.springs) out.push_back({"spring", p.x, p.z, HazardData::kSpringSide * 0.75f});
    for (const auto* list : {&h.water, &h.killVolumes, &h.cages})
        for (const auto& a : *list) out.push_back({"area", a.position.x, a.position.z, HazardData::reach(a)});
    // A pick-up is stored as a pair, so its second number is z and not a height.
    for (const auto& p : h.healthPickups) out.push_back({"health", p[0], p[1], 1});
    return out;
}

// Every car of every level and mode starts clear of every hazard of its arena, and so do the
// level's barrels; each arena has its own kinds, and a health pick-up.
TEST(HazardDataTest, ShippedHazardsGiveEachArenaItsCharacterAndKeepClearOfEveryStart) {
    const ContentLibrary& lib = ContentLibrary::current();
    std::vector<std::array<float, 2>> starts[ArenaData::Count];
    // Adds every opponent of both waves, and the barrels a level really has, to each arena the
    // mode is listed with. The flags matter because a level without a barrel would otherwise add a
    // point where nothing stands.
    auto kill = [&](const std::vector<LevelData::Level>& levels, std::initializer_list<int> arenas) {
        for (const auto& l : levels)
            for (int a : arenas) {
                for (const auto* cars : {&l.opponents, &l.wave2})
                    for (const auto& c : *cars) starts[a].push_back({c.x, c.z});
                if (l.hasDrumBarrel) starts[a].push_back(l.drumBarrel);
                if (l.hasWoodBarrel) starts[a].push_back(l.woodBarrel);
            }
    };
    kill(lib.derby, {0, 2});
    kill(lib.shooting, {1});
    // Does the same for a group of two sides: the player, the team-mates and the opponents. Arenas
    // 0 and 1 share one group while arena 2 has its own, so each group is checked only where it is
    // used.
    auto group = [&](const LevelData::SpawnGroup& g, std::initializer_list<int> arenas) {
        for (int a : arenas) {
            starts[a].push_back({g.player.x, g.player.z});
            for (const auto* side : {&g.teamMates, &g.opponents})
                for (const auto& s : *side) starts[a].push_back({s.x, s.z});
        }
    };
    group(lib.vs.arenas0and1, {0, 1});
    group(lib.vs.arena2, {2});
    // The player's start in the kill modes and Flag, and the Flag opponents' (the scene's own).
    for (auto& s : starts) {
        // These six points are added to every arena, whatever modes are listed for it above.
        for (std::array<float, 2> p : {std::array<float, 2>{0, -30}, {-30, 30}, {30, 30}, {30, -20}, {-30, -20}, {0, 38}})
            s.push_back(p);
    }
    for (int i = 0; i < ArenaData::Count; ++i) {
        const ArenaData& a = lib.arena(i);
        for (const auto& f : footprints(a.hazards))
            for (const auto& s : starts[i]) {
                // Distance along the ground only, since height is left out of both the circles and
                // the starts.
                const float d = std::hypot(f.x - s[0], f.z - s[1]);
                // 2 metres are added beyond the hazard's own reach, as a car takes up room around
                // its starting point. A pick-up with a reach of 1 must therefore be at least 3
                // metres from any start.
                EXPECT_GE(d, f.reach + 2.0f) << "arena " << i << ": a " << f.kind << " at " << f.x << ", " << f.z
                                             << " reaches a start at " << s[0] << ", " << s[1];
            }
        EXPECT_FALSE(a.hazards.healthPickups.empty()) << "arena " << i;
    }
    EXPECT_FALSE(lib.arena(0).hazards.turbines.empty());
    EXPECT_FALSE(lib.arena(0).hazards.hammers.empty());
    EXPECT_FALSE(lib.arena(1).hazards.spiders.empty());
    EXPECT_FALSE(lib.arena(1).hazards.springs.empty());
    EXPECT_FALSE(lib.arena(2).hazards.water.empty());
    EXPECT_FALSE(lib.arena(2).hazards.cages.empty());
}

// Towers and posts are walls to the opponents' paths; what moves is not baked in: the spider's
// legs, the hammers' swing and the blades leave the ground under them open.
TEST(HazardNavTest, StandingPartsAreObstaclesAndMovingPartsAreNot) {
    Runtime rt;
    Log::setStderrEnabled(false);
    // A straight walk over the nav mesh of one arena, and whether something standing must stop it.
    struct Line {
        int arena;
        Vector3 from, to;
        bool blocked;
        const char* what;
    };
    // The points are written for the places where the shipped hazards stand, so moving a hazard
    // means moving its line. The hammer is crossed twice: along z through its gate at x = -8,
    // which must be open, and along x from -14 to -2 at z = 17, which must hit the posts.
    const Line lines[] = {
        {1, {-2, 0, -10}, {2, 0, 10}, false, "under the spider"},
        {0, {-8, 0, 12}, {-8, 0, 22}, false, "through the hammer's gate"},
        {0, {-19, 0, -9}, {-19, 0, 1}, true, "through a turbine's tower"},
        {0, {-8 - 6, 0, 17}, {-8 + 6, 0, 17}, true, "across the hammer's posts"},
        {0, {30, 0, -42}, {48, 0, -42}, true, "across the crusher pit"},
    };
    for (const Line& l : lines) {
        SCOPED_TRACE(l.what);
        ArenaBuilder::Result r = ArenaBuilder::build(ContentLibrary::current().arena(l.arena), nullptr);
        ASSERT_TRUE(r.navMesh);
        // raycast returns true when the way is blocked, so a line expected to be open needs false.
        EXPECT_EQ(r.navMesh->raycast(l.from, l.to), l.blocked);
        // The next line builds its own arena in the same runtime, so this one is removed first,
        // with a frame to finish it.
        destroy(*r.root);
        rt.runFrames(1);
    }
    Log::setStderrEnabled(true);
}

// A car driven flat out at the spider from any side may hop over a foot but stays on the floor: the
// legs were ramps up to the hips, and a car that drove up one sat there for the rest of the
// match with its wheels in the air.
TEST(HazardSpiderTest, ACarDrivenAtTheSpiderFromAnySideStaysOnTheFloor) {
    Log::setStderrEnabled(false);
    const ContentLibrary& content = ContentLibrary::current();
    const ArenaData& arena = content.arena(1);
    ASSERT_FALSE(arena.hazards.spiders.empty());
    const Vector3 centre = arena.hazards.spiders[0].position;
    const VehicleData& d = content.vehicles.garage[0];
    // Towards the centre, aimed at a foot and between feet, from every side.
    for (float heading : {0.0f, 35.0f, 55.0f, 90.0f, 145.0f, 180.0f, 215.0f, 250.0f, 305.0f}) {
        SCOPED_TRACE("from heading " + std::to_string(heading));
        Runtime rt;
        rt.addSystem<PhysicsWorld>();
        VehicleController* car = nullptr;
        GameObject* root = nullptr;
        rt.build([&] {
            ArenaBuilder::build(arena, nullptr);
            // heading is the side the car comes from, so it has to look the opposite way. For
            // heading 0 it faces -z, and stepping back 22 metres from the centre puts it on the +z
            // side, looking at the spider.
            const Quaternion facing = Quaternion::euler(0, heading + 180.0f, 0);
            const Vector3 from = centre - facing * Vector3{0, 0, 22};
            // The height comes from the vehicle's own ride height plus 5 cm, so the car starts
            // just above the floor and not inside it.
            root = &instantiate(VehicleFactory::prefab(d, VehicleFactory::Driver::AI),
                                Vector3{from.x, VehicleFactory::rideHeight(d) + 0.05f, from.z}, facing);
            root->setTag(Tags::Enemy);
            car = root->getComponent<VehicleController>();
        });
        ASSERT_TRUE(car);
        // The driver would otherwise steer and brake by its own choice, and the inputs set in the
        // loop would not be the ones that count.
        root->getComponent<AICarController>()->setEnabled(false); // flat out, straight on
        float highest = 0;
        for (int i = 0; i < 8 * 50; ++i) {
            // The inputs are written again before each of the 400 frames, so the car keeps its
            // full throttle and straight wheels even after it has hit something.
            car->direction = 1;
            car->gasInput = 1;
            car->brakeInput = 0;
            car->steerInput = 0;
            rt.runFrames(1);
            // The peak is kept apart from the final height because the two limits differ: a short
            // hop over a foot may go up to 3 metres, but at the end the car has to be below 1.5. A
            // car resting on a leg could pass the first check and fail the second.
            highest = std::max(highest, root->transform().position().y);
        }
        EXPECT_LT(highest, 3.0f) << "drove up a leg towards the hips";
        EXPECT_LT(root->transform().position().y, 1.5f) << "left up on the spider";
    }
    Log::setStderrEnabled(true);
}

} // namespace
