// The game's side of the weapons kit: kit damage reaching vehicle health with its floating
// number, the removal message, chain damage's choice of targets, the weapon alarm's two lists,
// the AI aim's hold and fire cone, the kit's player HUD, and the player's automatic aim gating
// the opponents' guns.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "content/GameplaySceneBuilder.h"
#include "content/PlayerWeapons.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/nav/NavSystem.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/store/Prefs.h"
#include "engine/ui/Text.h"
#include "engine/weapons/AutoAim.h"
#include "engine/weapons/WeaponController.h"
#include "engine/weapons/WeaponLauncher.h"
#include "game/match/GamePlayHud.h"
#include "game/state/Tags.h"
#include "game/vehicles/HealthScript.h"
#include "game/weapons/AILook.h"
#include "game/weapons/ChainDamage.h"
#include "game/weapons/DamageManager.h"
#include "game/weapons/ExhaustController.h"
#include "game/weapons/InputController.h"
#include "game/weapons/PlayerDamageManager.h"
#include "game/weapons/RocketController.h"
#include "game/weapons/ShootController.h"
#include "game/weapons/UIGameController.h"
#include "game/weapons/WeaponAlarm.h"
#include "game/weapons/WeaponType.h"
#include "support/GameSceneTest.h"
#include "support/LogCapture.h"
#include "support/PhysicsScene.h"

using namespace engine;

namespace {

using Scene = support::PhysicsScene;

// Needs a live scene, since GameObject::create is not told where to put the object.
GameObject& object(const std::string& name, const std::string& tag, const Vector3& at) {
    GameObject& o = GameObject::create(name);
    o.setTag(tag);
    o.transform().setPosition(at);
    return o;
}

// Records what a vehicle's weapon alarm raises.
struct AlarmLog {
    std::vector<bool> radar, rocket;
    // The listeners capture this and are not removed, so a log must stay where it was made and
    // outlive any later alarm.
    explicit AlarmLog(WeaponAlarm& a) {
        a.OnRadarAlarm.add([this](bool on) { radar.push_back(on); });
        a.OnRocketAlarm.add([this](bool on) { rocket.push_back(on); });
    }
};

// ---------------------------------------------------------------- damage manager

class DamageManagerTest : public ::testing::Test {
protected:
    Scene s;
    GameObject* menu = nullptr;
    // The canvas exists before any vehicle, because the floating numbers are read back as children
    // of this Menu object.
    void SetUp() override {
        s.rt.build([&] { menu = &object("Canvas", Tags::Menu, {}); });
    }
    // The root carries a Text, the component floatingTexts() looks for; a prefab without one would
    // be passed over there.
    static Prefab damageText() {
        return Prefab{"DamageText", {}, Quaternion::identity(), [](GameObject& root) { root.addComponent<Text>(); }};
    }
    // A vehicle of that role with health and the damage bridge.
    GameObject& vehicle(const std::string& tag, bool withHealth = true) {
        // Builds the car in its own step and runs a frame, so a test acts on it only after its
        // first update. The returned object belongs to the scene.
        GameObject* o = nullptr;
        s.rt.build([&] {
            o = &object(tag + "Car", tag, {});
            if (withHealth) o->addComponent<HealthScript>();
            o->addComponent<DamageManager>().hitDamageTextPrefab = damageText();
        });
        s.rt.runFrames(1);
        return *o;
    }
    // Texts come back in child order, and the tests take the last one as the newest.
    std::vector<std::string> floatingTexts() const {
        std::vector<std::string> out;
        for (Transform* c : menu->transform().children())
            if (auto* t = c->gameObject().getComponent<Text>()) out.push_back(t->text);
        return out;
    }
};

// Two equal cars take the same amount, one through the message and one by a direct call, and must
// end with equal health; the test need not know how health turns an amount into a loss. The
// amounts tell truncation from rounding: 3.75 gives 37.5 and shows -37, 2.99 gives 29.9 and shows
// -29, where rounding would show -38 and -30.
TEST_F(DamageManagerTest, AKitHitReachesTheVehiclesHealthAndShowsTenTimesTheAmountTruncated) {
    struct Case {
        float amount;
        const char* shown;
    };
    for (const Case& c : {Case{3.75f, "-37"}, Case{10, "-100"}, Case{2.99f, "-29"}}) {
        GameObject& hit = vehicle(Tags::Enemy);
        GameObject& direct = vehicle(Tags::Enemy);
        // Counted afresh for each case, since numbers from earlier cases may still be on the
        // canvas.
        const size_t before = floatingTexts().size();
        EXPECT_EQ(hit.sendMessage("ApplyDamage", Value(c.amount)), 1) << "one receiver of the kit's message";
        direct.getComponent<HealthScript>()->Damage(c.amount);
        EXPECT_FLOAT_EQ(hit.getComponent<HealthScript>()->currentHealth, direct.getComponent<HealthScript>()->currentHealth)
            << c.amount;
        // Equal health would also hold if neither call did anything; this rules that out.
        EXPECT_LT(hit.getComponent<HealthScript>()->currentHealth, 100);
        ASSERT_EQ(floatingTexts().size(), before + 1);
        EXPECT_EQ(floatingTexts().back(), c.shown);
        EXPECT_EQ(hit.getComponent<DamageManager>()->HP, 100) << "its own HP is not touched by a hit";
    }
}

// A missing HealthScript must not stop the message: 1.5 still shows as -15.
TEST_F(DamageManagerTest, WithoutHealthTheNumberStillShows) {
    GameObject& prop = vehicle("Untagged", false);
    prop.sendMessage("ApplyDamage", Value(1.5f));
    EXPECT_EQ(floatingTexts(), (std::vector<std::string>{"-15"}));
}

// Hears "OnDead" and notes whether its object was still whole then.
struct DeathWitness : Component {
    DERBY_COMPONENT(DeathWitness)
public:
    int heard = 0;
    bool wholeWhenTold = false;
    DeathWitness() {
        // The state is noted inside the handler, as by the time Dead() returns the object is
        // pending removal either way.
        expose("OnDead", [this](const Args&) {
            ++heard;
            wholeWhenTold = !gameObject().isPendingDestroy();
        });
    }
};

// Calls Dead() directly, so neither damage nor health plays a part. The order matters to
// listeners: OnDead must arrive while the object can still be used.
TEST_F(DamageManagerTest, DeadTellsTheObjectBeforeRemovingItAndShowsItsEffectOnce) {
    int effects = 0;
    GameObject& car = vehicle(Tags::Enemy);
    auto& dm = *car.getComponent<DamageManager>();
    DeathWitness* w = nullptr;
    s.rt.build([&] { w = &car.addComponent<DeathWitness>(); });
    // The prefab's build function counts, so effects rises once for each instance made.
    dm.Effect = Prefab{"Boom", {}, Quaternion::identity(), [&](GameObject&) { ++effects; }};
    dm.Dead();
    EXPECT_EQ(w->heard, 1);
    EXPECT_TRUE(w->wholeWhenTold) << "OnDead reached an object already removed";
    EXPECT_TRUE(car.isPendingDestroy());
    EXPECT_EQ(effects, 1);
    EXPECT_FALSE(dm.Effect.valid()) << "the effect is used once";
}

// Calls the trigger handler by hand with the floor's collider, so no contact has to be simulated.
// The car has no HealthScript, and the number is the only result checked.
TEST_F(DamageManagerTest, PlayerDamageManagerTakesGroundDamage) {
    GameObject* car = nullptr;
    GameObject* ground = nullptr;
    s.rt.build([&] {
        car = &object("PlayerCar", "Untagged", {});
        car->addComponent<PlayerDamageManager>().hitDamageTextPrefab = damageText();
        ground = &object("Floor", Tags::Ground, {});
        ground->addComponent<BoxCollider>();
    });
    s.rt.runFrames(1);
    car->getComponent<PlayerDamageManager>()->onTriggerEnter(*ground->getComponent<BoxCollider>());
    EXPECT_EQ(floatingTexts(), (std::vector<std::string>{"-500"}));
}

// ---------------------------------------------------------------- chain damage

TEST(ChainDamageTest, ChainsGoToEachTargetNearerThanAllBeforeIt) {
    // Walks the list keeping the smallest distance so far: 90 is taken, 50 is nearer and taken, 70
    // is not nearer than 50 and is passed over, 30 is taken. That leaves three chains, for targets
    // 0, 1 and 3.
    Scene s;
    std::vector<GameObject*> targets;
    ChainDamage* chain = nullptr;
    s.rt.build([&] {
        // In list order at 90, 50, 70 and 30 units, each a little to the side, all in the cone.
        const float d[] = {90, 50, 70, 30};
        for (int i = 0; i < 4; ++i) targets.push_back(&object("T" + std::to_string(i), Tags::Enemy, {static_cast<float>(i + 1), 0, d[i]}));
        GameObject& o = object("Chain", "Untagged", {});
        chain = &o.addComponent<ChainDamage>();
        chain->TargetTag = {Tags::Enemy};
        chain->ChainObject = Prefab{"Link", {}, Quaternion::identity(), [](GameObject&) {}};
    });
    s.rt.runFrames(1);
    ASSERT_EQ(chain->chains.size(), 3u);
    const int expected[] = {0, 1, 3};
    for (size_t i = 0; i < 3; ++i) {
        // The chain's object sits at the origin, so a target's position is also the direction to
        // it. T3 at (4, 0, 30) lies about 7.6 degrees off straight ahead.
        const Vector3 to = (targets[static_cast<size_t>(expected[i])]->transform().position()).normalized();
        EXPECT_NEAR(Vector3::dot(chain->chains[i]->transform().forward(), to), 1, 1e-4) << "chain " << i;
    }
}

// The distances ahead fall from 90 to 60 in list order, so nearness alone would admit all four.
// With NumberChain at 1 the links stop at two, which makes the limit inclusive.
TEST(ChainDamageTest, AtMostNumberChainPlusOneAndOnlyInsideTheCone) {
    Scene s;
    ChainDamage* chain = nullptr;
    s.rt.build([&] {
        object("Behind", Tags::Enemy, {0, 0, -95});
        for (float d : {90.0f, 80.0f, 70.0f, 60.0f}) object("T", Tags::Enemy, {0, 0, d});
        chain = &object("Chain", "Untagged", {}).addComponent<ChainDamage>();
        chain->TargetTag = {Tags::Enemy};
        chain->NumberChain = 1;
        chain->ChainObject = Prefab{"Link", {}, Quaternion::identity(), [](GameObject&) {}};
    });
    s.rt.runFrames(1);
    EXPECT_EQ(chain->chains.size(), 2u);
}

// ---------------------------------------------------------------- weapon alarm

TEST(WeaponAlarmTest, EachAlarmGoesOffOnlyWhenItsLastFollowerStops) {
    // Follows two missiles through one alarm. Each start raises true, even when the alarm is
    // already on, but false comes only when the list runs empty.
    Scene s;
    GameObject& car = object("Car", Tags::Player, {});
    GameObject& a = object("MissileA", "Untagged", {});
    GameObject& b = object("MissileB", "Untagged", {});
    auto& alarm = car.addComponent<WeaponAlarm>();
    AlarmLog log(alarm);
    alarm.StartRocketFollowPlayer(&a);
    alarm.StartRocketFollowPlayer(&b);
    alarm.CancelRocketFollowPlayer(&a);
    EXPECT_TRUE(alarm.rocketAlarm());
    EXPECT_EQ(log.rocket, (std::vector<bool>{true, true}));
    // A repeated cancel must not count against missile B, or the alarm would go off while B still
    // follows.
    alarm.CancelRocketFollowPlayer(&a); // not following any more: nothing
    alarm.CancelRocketFollowPlayer(&b);
    EXPECT_EQ(log.rocket, (std::vector<bool>{true, true, false}));
    // The radar list gets the same object as the rocket list did; the rocket log staying at three
    // entries shows that neither list touches the other.
    alarm.StartFollowPlayer(&a);
    alarm.CancelFollowPlayer(&a);
    EXPECT_EQ(log.radar, (std::vector<bool>{true, false}));
    EXPECT_TRUE(log.rocket.size() == 3u) << "the lists are apart";
}

// ---------------------------------------------------------------- AI aim

class AILookTest : public ::testing::Test {
protected:
    Scene s;
    AILook* look = nullptr;
    WeaponLauncher* gun = nullptr;
    int shots = 0;
    // Builds an aimer at the origin facing +z with one gun on a child object. The gun is in place
    // before the WeaponController and AILook are added.
    void aimer() {
        s.rt.build([&] {
            GameObject& o = object("Aimer", "Untagged", {});
            GameObject& mount = GameObject::create("Gun", &o.transform());
            gun = &mount.addComponent<WeaponLauncher>();
            gun->canShoot = true;
            // With endless ammunition and no delay between shots, the aim is left as what holds
            // the gun back. Zero damage and a range of 1 keep the shots from disturbing targets
            // that stand at least 10 units away.
            gun->InfinityAmmo = true;
            gun->FireRate = 0;
            gun->Damage = 0;
            gun->Range = 1;
            gun->OnShot.add([this](const Vector3&, const Quaternion&) { ++shots; });
            o.addComponent<WeaponController>();
            look = &o.addComponent<AILook>();
        });
    }
    // Each target carries a WeaponAlarm, so the tests can see whether the aimer has told it that
    // it is being followed.
    GameObject& enemy(const Vector3& at) {
        GameObject* e = nullptr;
        s.rt.build([&] {
            e = &object("Enemy", Tags::Enemy, at);
            e->addComponent<WeaponAlarm>();
        });
        return *e;
    }
};

// The nearer enemy appears only after the far one is held, so a switch can come only from a new
// search, not from the first choice.
TEST_F(AILookTest, HoldsItsTargetThreeSecondsEvenWhenANearerOneComes) {
    GameObject& far = enemy({0, 0, 40});
    aimer();
    s.rt.runFrames(1);
    ASSERT_EQ(look->target(), &far);
    GameObject& near = enemy({0, 0, 10});
    // The hold is measured from the moment of choice kept in timeAIattack. Checks at 2.9 and 3.1
    // seconds bracket the three-second limit.
    const double chosen = look->timeAIattack;
    while (Time::time() < chosen + 2.9) s.rt.runFrames(1);
    EXPECT_EQ(look->target(), &far);
    while (Time::time() < chosen + 3.1) s.rt.runFrames(1);
    EXPECT_EQ(look->target(), &near);
    // A switch must release the old target as well as alarm the new one, or the old car would go
    // on being warned.
    EXPECT_FALSE(far.getComponent<WeaponAlarm>()->radarAlarm()) << "the dropped target still hears the aim";
    EXPECT_TRUE(near.getComponent<WeaponAlarm>()->radarAlarm());
}

// The aimer turns toward the target by itself. At 45 degrees the dot product is about 0.71; the
// gun must stay silent up to 0.9, roughly 26 degrees off.
TEST_F(AILookTest, FiresOnlyWhileTheTargetIsWithinItsAim) {
    enemy({40, 0, 40}); // 45 degrees off its forward
    aimer();
    s.rt.runFrames(2);
    EXPECT_EQ(shots, 0) << "fired at a target 45 degrees off";
    while (Vector3::dot(look->transform().forward(), Vector3{1, 0, 1}.normalized()) <= 0.9f) {
        // Checked before each frame, so the shot count is always compared with the heading that
        // frame started from.
        EXPECT_EQ(shots, 0);
        s.rt.runFrames(1);
    }
    // The loop ends once the heading is inside the cone; one more frame gives the gun its chance
    // to fire.
    s.rt.runFrames(1);
    EXPECT_GT(shots, 0) << "turned toward the target and did not fire";
}

// The far enemy is created first, and its log shows the search taking it for a moment: true, then
// false when the nearer one wins. A search that forgot the second step would leave the far car
// warned for good.
TEST_F(AILookTest, ASearchThatFindsAFartherThenANearerTargetLeavesNoAlarmOnTheFarther) {
    GameObject& far = enemy({0, 0, 40});
    GameObject& near = enemy({0, 0, 10});
    // Attached before the aimer exists, so that the very first search is recorded.
    AlarmLog farLog(*far.getComponent<WeaponAlarm>());
    aimer();
    s.rt.runFrames(1);
    EXPECT_EQ(look->target(), &near);
    EXPECT_EQ(farLog.radar, (std::vector<bool>{true, false}));
    EXPECT_FALSE(far.getComponent<WeaponAlarm>()->radarAlarm());
    // Removing the aimer releases its target.
    destroy(look->gameObject());
    // The release is checked a frame after destroy(), once the removal has been carried out.
    s.rt.runFrames(1);
    EXPECT_FALSE(near.getComponent<WeaponAlarm>()->radarAlarm());
}

TEST_F(AILookTest, ATargetRemovedWhileHeldIsDroppedWithoutATouch) {
    GameObject& e = enemy({0, 0, 20});
    aimer();
    s.rt.runFrames(1);
    // Logging starts after the target is taken, so the first true is not in it and the log must
    // stay empty, without even a closing false.
    AlarmLog log(*e.getComponent<WeaponAlarm>());
    destroy(e);
    // After these frames e refers to a removed object and must not be touched; only the aimer and
    // the log are read.
    s.rt.runFrames(2);
    EXPECT_EQ(look->target(), nullptr);
    EXPECT_TRUE(log.radar.empty()) << "an alarm reached a removed target";
}

// ---------------------------------------------------------------- the kit's player HUD

TEST(UIGameControllerTest, ShowInfoHidesTheEngineReadoutAndHideInfoShowsIt) {
    // The readout and the info panel take turns: showing one hides the other. The view is assigned
    // inside the build, so it is in place before the first frame sets the starting state.
    Scene s;
    UIGameController* ui = nullptr;
    GameObject* readout = nullptr;
    s.rt.build([&] {
        readout = &GameObject::create("EngineForce");
        ui = &GameObject::create("Hud").addComponent<UIGameController>();
        ui->EngineForceView = readout;
    });
    s.rt.runFrames(1);
    EXPECT_TRUE(readout->activeSelf()) << "starts with the info panel hidden";
    ui->ShowInfo();
    EXPECT_FALSE(readout->activeSelf());
    ui->HideInfo();
    EXPECT_TRUE(readout->activeSelf());
    // runtime is the static pointer through which other code reaches the HUD; it must name this
    // instance.
    EXPECT_EQ(UIGameController::runtime, ui);
}

// Uses two players: a bare one, to see that missing parts give warnings and not a failure, and an
// armed one, to see that the HUD follows it until DeletePlayer.
TEST(UIGameControllerTest, SetPlayerWarnsOfWhatIsMissingAndFollowsTheAlarmsAndWeapon) {
    Scene s;
    UIGameController* ui = nullptr;
    GameObject *bare = nullptr, *armed = nullptr, *radar = nullptr, *rocket = nullptr;
    Text* count = nullptr;
    s.rt.build([&] {
        ui = &GameObject::create("Hud").addComponent<UIGameController>();
        radar = &GameObject::create("Radar");
        rocket = &GameObject::create("Rocket");
        count = &GameObject::create("Count").addComponent<Text>();
        ui->EnemyRadarAlarm = radar;
        ui->RocketAlarm = rocket;
        ui->BulletCount = count;
        bare = &GameObject::create("Bare");
        armed = &GameObject::create("Armed");
        armed->addComponent<WeaponAlarm>();
        GameObject& g1 = GameObject::create("Gun1", &armed->transform());
        g1.addComponent<WeaponLauncher>();
        GameObject& g2 = GameObject::create("Gun2", &armed->transform());
        auto& rocketGun = g2.addComponent<WeaponLauncher>();
        // These two numbers are what the counter must show after the switch to this gun, as "3/4".
        rocketGun.Ammo = 3;
        rocketGun.AmmoMax = 4;
        rocketGun.WeaponType = static_cast<int>(::WeaponType::WeaponRocket);
        armed->addComponent<WeaponController>();
    });
    s.rt.runFrames(1);
    {
        // The capture lives only in this block, so messages from the second SetPlayer are not
        // compared. The expected list fixes both order and wording, down to the double spaces.
        support::LogCapture log;
        ui->SetPlayer(*bare);
        EXPECT_EQ(log.warnings(), (std::vector<std::string>{"UIGameController:  WeaponController not found",
                                                            "UIGameController:  PlayerDamageManager not found",
                                                            "UIGameController: WeaponAlarm not found"}));
    }
    ui->SetPlayer(*armed);
    // Taking on a player starts with the radar warning hidden, which gives the last check its
    // known state.
    EXPECT_FALSE(radar->activeSelf());
    // Any object can serve as the follower here; the alarm only needs something to list.
    armed->getComponent<WeaponAlarm>()->StartRocketFollowPlayer(bare);
    EXPECT_TRUE(rocket->activeSelf());
    // Gun2 was added second, so one step up from Gun1 reaches it.
    ui->SwitchUpWeapon();
    EXPECT_EQ(count->text, "3/4");
    EXPECT_EQ(UIGameController::iconIndex(static_cast<int>(::WeaponType::WeaponRocket)), 3);
    // After this the HUD must no longer listen to the old player's alarm, so the radar start below
    // leaves the warning hidden.
    ui->DeletePlayer(*armed);
    armed->getComponent<WeaponAlarm>()->StartFollowPlayer(bare);
    EXPECT_FALSE(radar->activeSelf()) << "still listening after DeletePlayer";
}

// ---------------------------------------------------------------- input switch, exhaust

// Presses fire every step.
struct FireModel : InputModel {
    // Returns the same single action on each call, so the test depends on no real key or touch.
    std::vector<ActionCode> ProcessingInput() override { return {ActionCode::WeaponFire}; }
};

// Starts on the keyboard, and one ChangeCotroller call moves to mobile. The test then puts its own
// model in the same slot, which the controller owns and reads from there.
TEST(InputControllerTest, HandsThePressedActionsOnEachStepAndSwitchesModels) {
    Scene s;
    InputController* ic = nullptr;
    s.rt.build([&] { ic = &GameObject::create("Input").addComponent<InputController>(); });
    EXPECT_EQ(ic->InputModel->GetModelType(), InputModelType::Keyboard);
    ic->ChangeCotroller();
    EXPECT_EQ(ic->InputModel->GetModelType(), InputModelType::Mobile);
    ic->InputModel = std::make_unique<FireModel>();
    std::vector<ActionCode> heard;
    ic->AcionPressed.add([&](const std::vector<ActionCode>& a) { heard.insert(heard.end(), a.begin(), a.end()); });
    s.rt.runFrames(1);
    // Asks only for at least one report and looks at the first, so the number of steps in a frame
    // does not matter.
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ(heard.front(), ActionCode::WeaponFire);
    EXPECT_EQ(InputController::runtime, ic);
}

// Any engine force above zero counts as working here: 0.4 shows both pipes and 0 hides both.
TEST(ExhaustControllerTest, ShowsTheExhaustWhileTheEngineWorks) {
    Scene s;
    ExhaustController* ex = nullptr;
    std::vector<GameObject*> pipes;
    s.rt.build([&] {
        ex = &GameObject::create("Heli").addComponent<ExhaustController>();
        for (int i = 0; i < 2; ++i) {
            GameObject& p = GameObject::create("Pipe");
            ex->Exhaust.emplace_back(&p.addComponent<ParticleSystem>());
            // Starts hidden, so the first check can pass only if VisualizeExhaustAir turned the
            // pipe on.
            p.setActive(false);
            pipes.push_back(&p);
        }
    });
    ex->VisualizeExhaustAir(0.4f);
    EXPECT_TRUE(pipes[0]->activeSelf() && pipes[1]->activeSelf());
    ex->VisualizeExhaustAir(0);
    EXPECT_FALSE(pipes[0]->activeSelf() || pipes[1]->activeSelf());
}

// ---------------------------------------------------------------- the player's automatic aim

class PlayerAimTest : public ::testing::Test {
protected:
    Scene s;
    GameObject* player = nullptr;
    ShootController* enemyGun = nullptr;
    // Sets the player at the origin facing +z and an opponent 20 units to its right, a full 90
    // degrees outside its aim. The opponent already faces the player, so the player's aim is what
    // decides whether it fires.
    void SetUp() override {
        s.rt.build([&] {
            player = &object("PlayerCar", Tags::Player, {});
            player->addComponent<BoxCollider>().setSize({2, 1, 4});
            // Kinematic bodies neither fall nor get pushed, so both cars keep the positions and
            // headings the tests rely on.
            player->addComponent<Rigidbody>().setKinematic(true);
            player->addComponent<HealthScript>();
            PlayerWeapons::equipVehicle(*player);
            PlayerWeapons::equipPlayer(*player);
            // An opponent off to the side, outside the player's aim, whose gun faces the player.
            GameObject& enemy = object("EnemyCar", Tags::Enemy, {20, 0, 0});
            enemy.transform().setRotation(Quaternion::lookRotation({-1, 0, 0}));
            enemy.addComponent<BoxCollider>().setSize({2, 1, 4});
            enemy.addComponent<Rigidbody>().setKinematic(true);
            enemy.addComponent<HealthScript>();
            enemyGun = &enemy.addComponent<ShootController>();
            enemyGun->IsThisNPC = true;
            // The gun fires by itself as soon as it is allowed to, so no test has to pull a
            // trigger.
            enemyGun->AutoShootingMode = true;
        });
        // No match start runs in this small scene, so the launchers are made ready by hand.
        for (WeaponLauncher* l : player->getComponentsInChildren<WeaponLauncher>()) l->InitFromGamePlay();
    }
    float health() const { return player->getComponent<HealthScript>()->currentHealth; }
};

// Runs the same number of frames twice and changes only the player's heading in between. In the
// first stretch the opponent has a clear line but must hold fire; in the second the player's aim
// finds it, enemyCanShoot turns true and the player loses health.
TEST_F(PlayerAimTest, OpponentsGunsFireOnlyWhileThePlayersAimHoldsANearTarget) {
    auto* launcher = player->getComponentInChildren<WeaponLauncher>();
    ASSERT_NE(launcher, nullptr);
    // The link is not set by the scene; the gun has to find the player's launcher itself during
    // the first frames.
    EXPECT_EQ(enemyGun->playerWeaponLauncher.get(), nullptr);
    s.rt.runFrames(150);
    EXPECT_EQ(enemyGun->playerWeaponLauncher.get(), launcher) << "the gun reads the player's launcher";
    EXPECT_FALSE(launcher->enemyCanShoot);
    EXPECT_FLOAT_EQ(health(), 100) << "an opponent fired while the player aimed at nothing";
    // The player turns toward the opponent: its aim takes it and every gun may fire.
    player->transform().setRotation(Quaternion::lookRotation({1, 0, 0}));
    s.rt.runFrames(150);
    EXPECT_TRUE(launcher->enemyCanShoot);
    EXPECT_LT(health(), 100);
}

// Follows the alarm from end to end: the missile starts chasing, the player's WeaponAlarm turns on
// and the siren plays; removing the missile must undo both.
TEST_F(PlayerAimTest, AHomingMissileSoundsThePlayersMissileAlarmWhileItChasesTheCar) {
    GameObject* siren = nullptr;
    for (Transform* c : player->transform().children())
        if (c->gameObject().name() == "RocketAlarmSound") siren = &c->gameObject();
    // The siren is looked up by name among the car's direct children, so renaming it or moving it
    // deeper breaks this test.
    ASSERT_NE(siren, nullptr);
    AudioSource& sound = *siren->getComponent<AudioSource>();
    s.rt.runFrames(1);
    EXPECT_FALSE(sound.isPlaying());
    RocketController* missile = nullptr;
    s.rt.build([&] {
        // Placed 40 units behind the car and given no target: it must find the player by itself
        // within one frame, long before it could arrive.
        GameObject& m = object("Missile", "Untagged", {0, 0, -40});
        m.addComponent<Rigidbody>();
        missile = &m.addComponent<RocketController>();
    });
    s.rt.runFrames(1);
    EXPECT_TRUE(player->getComponent<WeaponAlarm>()->rocketAlarm());
    EXPECT_TRUE(sound.isPlaying());
    // The missile is removed in mid-chase, without a hit. If its removal did not cancel the
    // follow, the siren would never stop.
    destroy(missile->gameObject());
    s.rt.runFrames(1);
    EXPECT_FALSE(player->getComponent<WeaponAlarm>()->rocketAlarm());
    EXPECT_FALSE(sound.isPlaying());
}

// Runs on the full gameplay scene with a runtime of its own, in place of the small hand-built
// scenes above.
class ArmedMatchTest : public support::GameSceneTest {};

TEST_F(ArmedMatchTest, ThePlayersLauncherGoesLiveWhenTheStartTextEndsAndEveryCarHasAnAlarm) {
    Runtime rt;
    rt.addSystem<PhysicsWorld>();
    rt.addSystem<NavSystem>();
    // Set before the build, which reads the mode to decide what kind of match to make.
    Prefs::setInt("ModeSelection", 1);
    rt.build([] { GameplaySceneBuilder::build(); });
    rt.runFrames(2);
    auto* hud = rt.findObjectOfType<GamePlayHud>();
    ASSERT_NE(hud, nullptr);
    GameObject* player = hud->Player.get();
    ASSERT_NE(player, nullptr);
    auto* launcher = player->getComponentInChildren<WeaponLauncher>();
    ASSERT_NE(launcher, nullptr);
    ASSERT_NE(player->getComponent<AutoAim>(), nullptr);
    // The launcher must exist from the start but stay locked, so the player cannot fire before the
    // match begins.
    EXPECT_FALSE(launcher->canShoot) << "live while the start text shows";
    GameObject* startText = hud->StartText.get();
    ASSERT_NE(startText, nullptr);
    EXPECT_TRUE(startText->activeSelf());
    while (startText->activeSelf() && Time::time() < 10) rt.runFrames(1);
    // The launcher may go live only in the frame after the text goes. The wait before this also
    // ends at 10 seconds of game time, so a text that stays up fails the next check and does not
    // hang the test.
    rt.runFrames(1);
    EXPECT_TRUE(launcher->canShoot);
    const auto enemies = rt.findAllWithTag(Tags::Enemy);
    // Without this, a match with no opponents would pass the loop below unchecked.
    EXPECT_FALSE(enemies.empty());
    for (GameObject* e : enemies) {
        EXPECT_NE(e->getComponent<WeaponAlarm>(), nullptr) << e->name();
        EXPECT_NE(e->getComponent<DamageManager>(), nullptr) << e->name();
        // Opponents take kit damage and hear its alarms, but must not carry its launcher.
        EXPECT_EQ(e->getComponentInChildren<WeaponLauncher>(), nullptr) << "only the player's car carries the kit's launcher";
    }
}

} // namespace
