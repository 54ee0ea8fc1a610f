// What a shot and a gun show: the tracer runs from the muzzle to where the shot hit (or to
// the end of the range), impact sparks sit at the hit point, and every vehicle's gun is
// built to its own look.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <tuple>

#include "content/GameplaySceneBuilder.h"
#include "content/GunModel.h"
#include "content/VehicleData.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/SilentBackend.h"
#include "engine/core/Engine.h"
#include "engine/nav/NavSystem.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/BoxCollider.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/store/Prefs.h"
#include "game/match/GamePlayHud.h"
#include "game/state/Constant.h"
#include "game/state/Operations.h"
#include "game/state/PrefStrings.h"
#include "game/vehicles/HealthScript.h"
#include "game/weapons/ShootController.h"

using namespace engine;

namespace {

class CombatEffectsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Prefs::resetForTests();
        Constant::reset();
        Prefs::setInt(PrefStrings::ModeSelection, 1);
        Prefs::setInt("DoneTutorial", 1); // no driving lesson holding the match
        Log::setStderrEnabled(false);
    }
    void TearDown() override { Log::setStderrEnabled(true); }
};

TEST_F(CombatEffectsTest, TracerRunsFromMuzzleToTheHitPointOrTheEndOfRange) {
    struct Case {
        const char* what;
        bool target;
        Vector3 end; // where the streak must end
    };
    // The target's near face is at z = 18 (a 4 m box centred at 20), well short of its centre.
    const Case cases[] = {{"hit", true, {0, 0.5f, 18}}, {"miss", false, {0, 0.5f, 40}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Runtime rt;
        ShootController* g = nullptr;
        ParticleSystem* tracer = nullptr;
        rt.build([&] {
            if (c.target) {
                GameObject& t = GameObject::create("Target");
                t.setTag("Enemy");
                t.transform().setPosition({0, 0.5f, 20});
                t.addComponent<BoxCollider>().setSize({2, 1, 4});
                t.addComponent<HealthScript>();
            }
            GameObject& mount = GameObject::create("Gun");
            mount.transform().setPosition({0, 0.5f, 0});
            GameObject& muzzle = GameObject::create("Muzzle", &mount.transform());
            muzzle.transform().setLocalPosition({0, 0, 1});
            tracer = &muzzle.addComponent<ParticleSystem>();
            tracer->applyPreset(ParticleSystem::Preset::Tracer);
            g = &mount.addComponent<ShootController>();
            g->bulletSpwanPoint = &muzzle;
            g->tracer = tracer;
            g->rang = 39;
            g->MatelSpark = Prefab{"MetalSpark", {}, Quaternion::identity(), [](GameObject&) {}};
        });
        rt.runFrames(1);
        g->waitTime = g->FiringSpeed;
        g->Shooting_Button_Down();
        g->fixedUpdate();
        ASSERT_EQ(tracer->particles().size(), 1u);
        const auto& p = tracer->particles()[0];
        EXPECT_NEAR(Vector3::distance(p.position, {0, 0.5f, 1}), 0, 1e-3f) << "starts at the muzzle";
        EXPECT_NEAR(Vector3::distance(p.position + p.stretch, c.end), 0, 1e-2f) << "ends where the shot stopped";
        GameObject* spark = rt.find("MetalSpark");
        if (c.target) {
            ASSERT_TRUE(spark) << "impact sparks on a hit";
            EXPECT_NEAR(Vector3::distance(spark->transform().position(), c.end), 0, 1e-2f) << "at the hit point";
        } else {
            EXPECT_FALSE(spark) << "no impact where nothing was hit";
        }
        // The streak is gone once its short life is over.
        for (int i = 0; i < 10; ++i) tracer->step(0.02f);
        EXPECT_TRUE(tracer->particles().empty());
    }
}

// Flashes and impact sparks are bursts from systems whose steady stream is off.
TEST_F(CombatEffectsTest, ABurstComesOutWhetherOrNotTheStreamIsOn) {
    struct Case {
        bool emitting;
        int burst;
        size_t particles; // after one 0.1 s step at 20 per second (a new stream shows one at once)
    };
    const Case cases[] = {{false, 6, 6}, {false, 0, 0}, {true, 6, 9}, {true, 0, 3}};
    Runtime rt;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.emitting) + " " + std::to_string(c.burst));
        ParticleSystem* fx = nullptr;
        rt.build([&] { fx = &GameObject::create("Fx").addComponent<ParticleSystem>(); });
        fx->applyPreset(ParticleSystem::Preset::Smoke);
        fx->rate = 20;
        fx->emitting = c.emitting;
        fx->burst = c.burst;
        fx->step(0.1f);
        EXPECT_EQ(fx->particles().size(), c.particles);
        EXPECT_EQ(fx->burst, 0) << "a burst comes out once";
    }
}

TEST_F(CombatEffectsTest, EveryVehicleCarriesAGunOfItsOwnLook) {
    Runtime rt;
    const auto& c = VehicleData::builtIn();
    std::set<std::tuple<int, float, std::string, float, float, float>> looks;
    size_t vehicles = 0;
    for (const auto* list : {&c.garage, &c.vs})
        for (const VehicleData& v : *list) {
            ++vehicles;
            rt.build([&] {
                GameObject& model = GameObject::create("GunModel");
                GunModel::Parts parts = GunModel::build(model, v.gun, 0);
                int tubes = 0;
                std::string housing;
                for (Transform* t : model.transform().children()) housing += t->gameObject().name() + ",";
                for (Transform* t : parts.barrel->transform().children()) {
                    const std::string n = t->gameObject().name();
                    if (n.starts_with("BarrelTube")) ++tubes;
                    else housing += n + ",";
                }
                EXPECT_EQ(tubes, v.gun.barrels) << v.name;
                const Color col = model.transform().children()[0]->gameObject().getComponent<MeshRenderer>()->color;
                looks.insert({tubes, parts.muzzle->transform().localPosition().z, housing, col.r, col.g, col.b});
            });
        }
    EXPECT_EQ(looks.size(), vehicles) << "two vehicles share a gun look";

    VehicleData::GunLook twin;
    twin.barrels = 3;
    EXPECT_EQ(GunModel::barrelCount(twin, 1), 6) << "the twin kind doubles the barrels";
    EXPECT_EQ(GunModel::barrelCount(twin, 2), 3);
}

// A Shooting match with missile carriers: the player fires the gun and a rocket and raises
// the shield through the HUD; every combat sound is asked for, the shield's end included.
TEST_F(CombatEffectsTest, EveryCombatSoundIsHeardInAMatch) {
    Runtime rt;
    rt.addSystem<PhysicsWorld>();
    rt.addSystem<NavSystem>();
    auto& audio = rt.addSystem<AudioSystem>();
    Prefs::setInt(PrefStrings::ModeSelection, 1);
    Prefs::setInt("SelectedLevel", 10);
    Prefs::setInt("Rockets", 2);
    Prefs::setInt("Shields", 1);
    rt.registerScene(Constant::GameplayScreen, [] { GameplaySceneBuilder::build(); });
    rt.loadSceneNow(Constant::GameplayScreen);
    rt.advance(6); // the lead-in
    auto* hud = rt.findObjectOfType<GamePlayHud>();
    ASSERT_NE(hud, nullptr);
    hud->callOperation(Operations::gun_fire);
    hud->callOperation(Operations::FireRocket);
    hud->callOperation(Operations::ShieldActiveButton);
    rt.advance(20);
    std::set<std::string> heard;
    for (const PlayRecord& r : audio.silentBackend()->plays()) heard.insert(r.clip);
    for (const char* clip : {"gunshot", "RocketLaunchSound", "RocketBlastSound", "ShieldUpSound", "ShieldDownSound",
                             "MissileAlarmSound"})
        EXPECT_TRUE(heard.count(clip)) << clip << " was never played";
}

} // namespace
