// The props and effects a match places: the level's drum explodes when a car hits it and is
// gone 2 s later, its loose barrel and tyres move when rammed, the player's bonnet sparks on a
// fence, and a hit shows a floating damage number on the HUD. Played in a real gameplay scene.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "content/GameplaySceneBuilder.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/nav/NavSystem.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/MeshRenderer.h"
#include "engine/store/Prefs.h"
#include "engine/ui/Text.h"
#include "game/state/PrefStrings.h"
#include "game/state/Tags.h"
#include "game/vehicles/HealthScript.h"
#include "game/vehicles/HitColliderEffect.h"
#include "game/vehicles/ProbesDamage.h"
#include "game/vehicles/UIDamageText.h"
#include "game/vehicles/tyrecollision.h"
#include "game/weapons/DamageManager.h"
#include "support/GameSceneTest.h"

using namespace engine;

namespace {

// Shared set-up for the prop tests: play() builds the match, named() finds a prop anywhere in the
// scene, and driveAt() with runSeconds() stages a crash. The player pointer belongs to the scene
// in rt.
class LevelPropsTest : public support::GameSceneTest {
protected:
    // A Shooting match (arena 1, where the level's drum and barrel are shown).
    void play() {
        rt = std::make_unique<Runtime>();
        rt->addSystem<PhysicsWorld>();
        rt->addSystem<NavSystem>();
        Prefs::setInt(PrefStrings::ModeSelection, 1);
        Prefs::setInt("SelectedLevel", 0);
        rt->build([] { GameplaySceneBuilder::build(); });
        rt->runFrames(2);
        player = rt->findWithTag(Tags::Player);
        ASSERT_NE(player, nullptr);
    }
    // Searches depth first, starting with the object itself, and returns the first exact match or
    // null. Where several objects share a name, the earliest in the tree wins.
    static GameObject* under(Transform& t, const std::string& name) {
        if (t.gameObject().name() == name) return &t.gameObject();
        for (Transform* c : t.children())
            if (GameObject* o = under(*c, name)) return o;
        return nullptr;
    }
    // Tries the root objects in turn, so the name may sit at any depth; null means that nothing in
    // the scene has it.
    GameObject* named(const std::string& name) const {
        for (GameObject* root : rt->rootObjects())
            if (GameObject* o = under(root->transform(), name)) return o;
        return nullptr;
    }
    // Puts the player's car `back` metres short of a point, driving at it at `speed` m/s.
    void driveAt(const Vector3& target, float back, float speed) {
        // Approaches along +z, the way the car faces after the rotation is cleared. For a fence at
        // z = 45 with back 6 the car starts at z = 39. It keeps its own height, so a target above
        // or below does not lift or bury it.
        Vector3 from = target + Vector3{0, 0, -back};
        from.y = player->transform().position().y;
        player->transform().setPositionAndRotation(from, Quaternion::identity());
        auto* rb = player->getComponent<Rigidbody>();
        rb->setVelocity({0, 0, speed});
        // Clears spin left from earlier driving, which would turn the car off its line.
        rb->setAngularVelocity({});
    }
    // Counts from the present moment, unlike a fixed scene time, and runs whole frames, so it may
    // end slightly late.
    void runSeconds(double s) {
        const double end = Time::time() + s;
        while (Time::time() < end) rt->runFrames(1);
    }

    std::unique_ptr<Runtime> rt;
    GameObject* player = nullptr;
};

TEST_F(LevelPropsTest, DrumExplodesWhenTheCarHitsItAndIsGoneTwoSecondsLater) {
    play();
    GameObject* drum = named("DrumBarrel");
    ASSERT_NE(drum, nullptr);
    EXPECT_TRUE(drum->compareTag(Tags::Drum));
    auto* probe = drum->getComponent<ProbesDamage>();
    ASSERT_NE(probe, nullptr);
    GameObject* blast = probe->Explosion.get();
    GameObject* oil = probe->oil_object.get();
    ASSERT_TRUE(blast && oil);
    EXPECT_FALSE(blast->activeSelf());
    EXPECT_TRUE(oil->activeSelf());
    auto* health = player->getComponent<HealthScript>();
    const float before = health->currentHealth;
    // A Ref turns false when its object is destroyed. The raw drum pointer cannot tell and must
    // not be used after the removal.
    Ref<GameObject> alive(*drum);

    // Six metres at 10 m/s take about 0.6 s, so the two-second cap on the loop below leaves ample
    // room and still ends the test if the car misses.
    driveAt(drum->transform().position(), 6, 10);
    const double start = Time::time();
    while (!probe->isCollision && Time::time() < start + 2) rt->runFrames(1);
    ASSERT_TRUE(probe->isCollision) << "the car never reached the drum";
    EXPECT_TRUE(blast->activeSelf()) << "explodes";
    EXPECT_FALSE(oil->activeSelf());
    EXPECT_TRUE(drum->getComponent<AudioSource>()->isPlaying());
    EXPECT_LT(health->currentHealth, before) << "the blast hurts the player";
    // Slightly longer than the two seconds after which the drum goes, counted from the frame in
    // which the hit was seen.
    runSeconds(2.2);
    EXPECT_FALSE(alive) << "removed after its blast";
}

TEST_F(LevelPropsTest, TheArenasOwnDrumsExplodeToo) {
    play();
    int drums = 0;
    for (ProbesDamage* probe : rt->findObjectsOfType<ProbesDamage>()) {
        GameObject& d = probe->gameObject();
        // The level's own drum has its own test above, so this loop looks at those that came with
        // the arena.
        if (d.name() == "DrumBarrel") continue;
        ++drums;
        SCOPED_TRACE(d.name());
        EXPECT_TRUE(d.compareTag(Tags::Drum));
        ASSERT_TRUE(probe->Explosion && probe->oil_object);
        // A hit switches the oil object off. If that were the drum itself, everything beneath it
        // would vanish too, so the look has to sit on a separate object.
        EXPECT_NE(probe->oil_object.get(), &d) << "the blast must stay visible when the drum's look goes";
        EXPECT_FALSE(d.getComponent<MeshRenderer>()->enabled()) << "its look moved onto the oil child";
        EXPECT_TRUE(probe->oil_object->getComponent<MeshRenderer>()->enabled());
    }
    // Without a count the loop could find nothing and the test would pass.
    EXPECT_GT(drums, 0) << "arena 1 has drum props";
}

TEST_F(LevelPropsTest, BarrelMovesWhenRammedAndItsTyresLieLoose) {
    play();
    GameObject* group = named("WoodBarrel");
    ASSERT_NE(group, nullptr);
    Transform* barrel = group->transform().find("Barrel");
    ASSERT_NE(barrel, nullptr);
    EXPECT_TRUE(barrel->gameObject().compareTag(Tags::Wood));
    ASSERT_NE(barrel->gameObject().getComponent<Rigidbody>(), nullptr);
    EXPECT_NE(barrel->gameObject().getComponent<tyrecollision>(), nullptr);
    for (const char* tyre : {"Tyre0", "Tyre1"}) {
        Transform* t = group->transform().find(tyre);
        ASSERT_NE(t, nullptr) << tyre;
        EXPECT_NE(t->gameObject().getComponent<Rigidbody>(), nullptr) << tyre;
        EXPECT_NE(t->gameObject().getComponent<tyrecollision>(), nullptr) << tyre;
    }
    // Gives the barrel time to drop and come to rest before its position is recorded, or the
    // settling would count as movement.
    runSeconds(1); // settles on the floor and stays put
    const Vector3 rest = barrel->position();
    runSeconds(1);
    EXPECT_LT(Vector3::distance(barrel->position(), rest), 0.05f) << "a barrel nobody touches stays";

    // Eight metres at 12 m/s take about 0.67 s, so the 1.5 s below leaves some 0.8 s for the
    // barrel to be pushed away.
    driveAt(rest, 8, 12);
    runSeconds(1.5);
    EXPECT_GT(Vector3::distance(barrel->position(), rest), 1.0f) << "rammed aside";
}

TEST_F(LevelPropsTest, PlayersBonnetSparksOnAFence) {
    play();
    Transform* volume = player->transform().find("HitCollider");
    ASSERT_NE(volume, nullptr);
    auto* effect = volume->gameObject().getComponent<HitColliderEffect>();
    ASSERT_NE(effect, nullptr);
    GameObject* sparks = effect->HitEffect.get();
    ASSERT_NE(sparks, nullptr);
    // The effect must begin hidden, or the loop below would end at once without a crash.
    EXPECT_FALSE(sparks->activeSelf()) << "hidden at start";
    // Arena 1's north fence runs along z = 45.
    driveAt({0, 0, 45}, 6, 10);
    // The car covers the six metres in about 0.6 s; the cap ends the wait if no sparks appear, and
    // the check after the loop then fails.
    const double start = Time::time();
    while (!sparks->activeSelf() && Time::time() < start + 2) rt->runFrames(1);
    EXPECT_TRUE(sparks->activeSelf());
}

TEST_F(LevelPropsTest, AHitShowsAFloatingDamageNumberOnTheHud) {
    play();
    GameObject* opponent = rt->findWithTag(Tags::Enemy);
    ASSERT_NE(opponent, nullptr);
    auto* damage = opponent->getComponent<DamageManager>();
    ASSERT_NE(damage, nullptr);
    rt->runFrames(1);
    // Hits the opponent directly, with no weapon or crash, so the amount is known. The HUD shows
    // ten times the figure passed in: 5 appears as "-50".
    damage->ApplyDamage(5);
    rt->runFrames(1);
    auto numbers = rt->findObjectsOfType<UIDamageText>();
    // One hit must give exactly one number; stopping here also protects the read of the first
    // entry below.
    ASSERT_EQ(numbers.size(), 1u);
    UIDamageText* n = numbers[0];
    EXPECT_TRUE(n->start);
    auto* text = n->gameObject().getComponent<Text>();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text, "-50");
    GameObject* menu = rt->findWithTag(Tags::Menu);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(n->transform().parent(), &menu->transform()) << "on the HUD canvas";
    runSeconds(1.5);
    // Searches again instead of using n, because the number's object has been removed by now.
    EXPECT_TRUE(rt->findObjectsOfType<UIDamageText>().empty()) << "gone after its travel";
}

} // namespace
