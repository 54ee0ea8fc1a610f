// The shield and rocket power-ups: how long a shield blocks damage, what the HUD charges for
// it, pick-ups adding stock only for the player, and no rocket or shield without stock.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "content/HudBuilder.h"
#include "engine/core/Engine.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/store/Prefs.h"
#include "engine/ui/Button.h"
#include "game/match/GamePlayHud.h"
#include "game/state/Constant.h"
#include "game/vehicles/HealthScript.h"
#include "game/weapons/CarController.h"
#include "game/weapons/Rocket3D.h"
#include "game/weapons/RocketAndShieldActive.h"
#include "game/weapons/ShieldController.h"
#include "game/weapons/shield3D.h"

using namespace engine;

namespace {

// 1/128 s frames: a binary step keeps the shield's count exact, so the boundary frame is known.
constexpr float kFrame = 1.0f / 128;
// 10 s at 128 frames a second, 1280 frames.
constexpr int kShieldFrames = 10 * 128;

// Each test calls build() with its starting stock, acts through the HUD, the car or a button, then
// steps the runtime by whole frames. The pointers below belong to the current runtime and are
// valid only after build().
class PowerUpTest : public ::testing::Test {
public:
    // Some tests call this again in mid-test for a fresh world. That replaces the runtime, so hud,
    // health and powerUps must not be used until build() has set them again.
    void SetUp() override {
        Prefs::resetForTests();
        Constant::reset();
        Log::setStderrEnabled(false);
        rt = std::make_unique<Runtime>();
        rt->setFrameDelta(kFrame);
    }
    void TearDown() override {
        // The time scale is set through a static call, not on the runtime, so a test that slowed
        // time must not pass that on to the next one.
        Time::setTimeScale(1);
        Log::setStderrEnabled(true);
    }

    // The HUD with its stock, and the player's car: health, power-ups and the shield object.
    void build(int rockets, int shields) {
        // The stock goes into the preferences before the HUD is built, and the tests then read it
        // back from hud->state.
        Prefs::setInt("ModeSelection", 0);
        Prefs::setInt("Rockets", rockets);
        Prefs::setInt("Shields", shields);
        rt->build([&] {
            hud = HudBuilder::build().getComponent<GamePlayHud>();
            GameObject& car = GameObject::create("PlayerCar");
            car.setTag("Player");
            health = &car.addComponent<HealthScript>();
            powerUps = &car.addComponent<CarController>();
            GameObject& shield = GameObject::create("Shield", &car.transform());
            shield.addComponent<ShieldController>();
            // The shield object starts hidden; raising the shield is what shows it.
            shield.setActive(false);
            powerUps->Shield = &shield;
            powerUps->rocketinstiatepos = &car;
            // The build callback makes no real rocket, it only counts: fired goes up by one each
            // time the prefab is built.
            powerUps->rocket = Prefab{"Rocket", {}, {}, [this](GameObject&) { ++fired; }};
            hud->Player = &car;
        });
        rt->runFrames(1);
    }
    // Damage 1 and report whether it was blocked; health is put back.
    bool blocks() {
        // Probes with real damage and compares health exactly. Putting the value back lets a test
        // probe many times without wearing the car down.
        const float before = health->currentHealth;
        health->Damage(1);
        const bool blocked = health->currentHealth == before;
        health->currentHealth = before;
        return blocked;
    }
    // The second argument lets the search reach hidden objects too, such as a button the HUD has
    // switched off. The path must exist and hold a Button, as the result is used unchecked.
    bool press(const std::string& path) { return rt->find(path, true)->getComponent<Button>()->press(); }

    std::unique_ptr<Runtime> rt;
    GamePlayHud* hud = nullptr;
    HealthScript* health = nullptr;
    CarController* powerUps = nullptr;
    int fired = 0;
};

TEST_F(PowerUpTest, TheShieldBlocksAllDamageForTenSecondsAndNotAMomentMore) {
    build(0, 2);
    EXPECT_FALSE(blocks()) << "no shield yet";
    ASSERT_TRUE(press("Canvas/ShieldButton"));
    ASSERT_TRUE(powerUps->IsSheildActive);
    // Frame 1279 after the press. The checks then step to frame 1280, where the shield still
    // holds, and 1281, where it is gone.
    rt->runFrames(kShieldFrames - 1);
    EXPECT_TRUE(blocks()) << "just before 10 s";
    hud->AddShield(1); // a pick-up while it is up does not lengthen it
    rt->runFrames(1);
    EXPECT_TRUE(blocks()) << "at 10 s the count reaches 0; it ends on the next frame";
    rt->runFrames(1);
    EXPECT_FALSE(blocks()) << "10 s and one frame";
    EXPECT_FALSE(powerUps->Shield->activeSelf()) << "the visual goes with it";
    EXPECT_EQ(hud->state.totalShields, 2) << "2 + 1 picked up - 1 used";
}

TEST_F(PowerUpTest, APausedMatchAllButStopsTheShield) {
    build(0, 1);
    ASSERT_TRUE(press("Canvas/ShieldButton"));
    Time::setTimeScale(GamePlayHud::kPausedTimeScale);
    // 2560 frames would be 20 s at normal speed, twice the shield's life, so it can survive only
    // if its count follows scaled time.
    rt->runFrames(2 * kShieldFrames);
    EXPECT_TRUE(blocks());
    Time::setTimeScale(1);
    // A full 10 s plus one frame, enough to end the shield however little the pause used up.
    rt->runFrames(kShieldFrames + 1);
    EXPECT_FALSE(blocks());
}

TEST_F(PowerUpTest, AShieldRaisedAgainWhileUpRunsTenSecondsFromThenAndIsChargedOnce) {
    build(0, 3);
    ASSERT_TRUE(press("Canvas/ShieldButton"));
    rt->runFrames(5 * 128);
    EXPECT_FALSE(rt->find("Canvas/ShieldButton", true)->activeSelf()) << "the HUD hides the button while one is up";
    // The stock still reads 3 with a shield up: the charge is taken when the shield ends, not when
    // it is raised.
    hud->ShieldActiveButton(); // a key or script: refused while up
    EXPECT_EQ(hud->state.totalShields, 3);
    // This comes 640 frames, or 5 s, after the first raise. The count starts over, so the shield
    // must still hold 1279 frames later, almost 15 s after the button was pressed.
    powerUps->ActiveShield(); // raised again on the car itself
    rt->runFrames(kShieldFrames - 1);
    EXPECT_TRUE(blocks()) << "10 s from the second raise, not the first";
    rt->runFrames(2);
    EXPECT_FALSE(blocks());
    EXPECT_EQ(hud->state.totalShields, 2) << "one end heard, one shield charged";
    EXPECT_FALSE(hud->state.shieldRaised);
    // shieldRaised is already false here, so this second report finds no raise of the HUD's own
    // left to charge for.
    hud->HideShield2DEffect(); // a stray second end report charges nothing
    EXPECT_EQ(hud->state.totalShields, 2);
}

TEST_F(PowerUpTest, AShieldRaisedOnTheCarWithoutTheHudChargesNoStock) {
    build(0, 1);
    // This goes past the HUD, which therefore has no raise of its own on record when the shield
    // ends, and the stock stays at 1.
    powerUps->ActiveShield();
    rt->runFrames(kShieldFrames + 1);
    EXPECT_FALSE(powerUps->IsSheildActive);
    EXPECT_EQ(hud->state.totalShields, 1);
}

TEST_F(PowerUpTest, NoStockNoRocketAndNoShieldByAnyInput) {
    // One row per route by which an order can arrive. The functions take the fixture as an
    // argument and capture nothing, so they work on whatever world the last build() made.
    struct Input {
        const char* what;
        std::function<void(PowerUpTest&)> rocket, shield;
    };
    const Input inputs[] = {
        {"button", [](PowerUpTest& t) { t.press("Canvas/RocketButton"); },
         [](PowerUpTest& t) { t.press("Canvas/ShieldButton"); }},
        {"HUD operation", [](PowerUpTest& t) { t.hud->callOperation("FireRocket"); },
         [](PowerUpTest& t) { t.hud->callOperation("ShieldActiveButton"); }},
        {"message to the car", [](PowerUpTest& t) { t.hud->Player->sendMessage("FireRocket"); },
         [](PowerUpTest& t) { t.hud->Player->sendMessage("ActiveShield"); }},
        {"message to the HUD", [](PowerUpTest& t) { t.hud->gameObject().sendMessage("FireRocket"); },
         [](PowerUpTest& t) { t.hud->gameObject().sendMessage("ShieldActiveButton"); }},
    };
    for (const Input& in : inputs) {
        SCOPED_TRACE(in.what);
        // A fresh world for each half of each row, so no stock or shield carries over. fired
        // belongs to the fixture and outlives the runtime, hence the separate reset.
        SetUp();
        fired = 0;
        build(0, 0);
        in.rocket(*this);
        in.shield(*this);
        // Two frames leave time for anything that an order starts a frame late.
        rt->runFrames(2);
        EXPECT_EQ(fired, 0);
        EXPECT_FALSE(powerUps->IsSheildActive);
        EXPECT_EQ(hud->state.totalRockets, 0);

        SetUp();
        fired = 0;
        build(1, 0);
        // Two orders in a row against a stock of one: the second must find the stock already
        // spent.
        in.rocket(*this);
        in.rocket(*this);
        rt->runFrames(2);
        if (std::string(in.what) == "message to the car") EXPECT_EQ(fired, 0) << "the car takes orders from the HUD only";
        else EXPECT_EQ(fired, 1) << "one in stock, one rocket";
    }
}

// Pick-ups: the player's car driving through adds one to the stock; nobody else does.
class PickupTest : public PowerUpTest {
protected:
    // The loop below calls SetUp() for each case and gets this version, with a physics world that
    // has no gravity and 0.02 s frames in place of 1/128 s.
    void SetUp() override {
        PowerUpTest::SetUp();
        rt->addSystem<PhysicsWorld>().setGravity({});
        rt->setFrameDelta(0.02f);
    }
    GameObject& pickup(bool shield, const Vector3& at) {
        GameObject& p = GameObject::create(shield ? "ShieldPickup" : "RocketPickup");
        p.transform().setPosition(at);
        p.addComponent<BoxCollider>().setSize({2, 2, 2});
        // A trigger, so the car drives through and can reach the next pick-up without being
        // stopped.
        p.getComponent<BoxCollider>()->setTrigger(true);
        if (shield) p.addComponent<shield3D>();
        else p.addComponent<Rocket3D>();
        return p;
    }
    GameObject& driver(const std::string& tag, const Vector3& from, bool wreck = false) {
        GameObject& car = GameObject::create(tag + "Driver");
        car.setTag(tag);
        car.transform().setPosition(from);
        auto& rb = car.addComponent<Rigidbody>();
        rb.setUseGravity(false);
        car.addComponent<BoxCollider>().setSize({2, 1, 4});
        // Both colliders pass through each pick-up, so a count made per collider would give 2
        // where the test expects 1.
        GameObject& cabin = GameObject::create("Cabin", &car.transform()); // a second collider of the same car
        cabin.transform().setLocalPosition({0, 0.8f, 0});
        cabin.addComponent<BoxCollider>().setSize({1.6f, 0.6f, 2});
        car.addComponent<HealthScript>().wreck = wreck;
        rb.setVelocity({0, 0, 10});
        return car;
    }
};

TEST_F(PickupTest, PickupsAddStockOnlyForThePlayer) {
    struct Case { const char* tag; bool wreck; int gain; };
    // The last row has the player's tag but is a wreck, so the tag alone must not earn the stock.
    for (Case c : {Case{"Player", false, 1}, Case{"Enemy", false, 0}, Case{"AIPlayerCharacter", false, 0},
                   Case{"Player", true, 0}}) {
        SCOPED_TRACE(std::string(c.tag) + (c.wreck ? " wreck" : ""));
        SetUp();
        build(0, 0);
        GameObject *s = nullptr, *r = nullptr;
        rt->build([&] {
            s = &pickup(true, {0, 0, 10});
            r = &pickup(false, {0, 0, 20});
            driver(c.tag, {0, 0, 0}, c.wreck);
        });
        // 3 s at 10 m/s carries the car 30 m, past the pick-ups at 10 m and 20 m.
        rt->advance(3);
        EXPECT_EQ(hud->state.totalShields, c.gain);
        EXPECT_EQ(hud->state.totalRockets, c.gain);
        EXPECT_EQ(s->activeSelf(), c.gain == 0) << "a taken pick-up is gone";
        EXPECT_EQ(r->activeSelf(), c.gain == 0);
        // The rocket button shows only once there is a rocket in stock.
        EXPECT_EQ(rt->find("Canvas/RocketButton", true)->activeSelf(), c.gain > 0);
    }
}

// With three lights the ends are lit first (101), the two meet in the middle (010), pass on to the
// far ends (101), run off (000) and start again. With one light both share it, so it goes on and
// off in turn.
TEST(RocketAndShieldActiveTest, TwoLightsRunFromBothEndsPastEachOtherAndStartAgain) {
    struct Case { int n; std::vector<std::string> lit; }; // what is lit just after each second
    const Case cases[] = {
        {1, {"1", "0", "1", "0"}},
        {3, {"101", "010", "101", "000", "101"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        Runtime rt;
        rt.setFrameDelta(1.0f / 128);
        std::vector<GameObject*> products;
        rt.build([&] {
            auto& chaser = GameObject::create("Chaser").addComponent<RocketAndShieldActive>();
            chaser.time = 1;
            for (int i = 0; i < c.n; ++i) {
                products.push_back(&GameObject::create("P" + std::to_string(i)));
                products.back()->setActive(false);
                chaser.Products.emplace_back(products.back());
            }
        });
        // Half a step of offset: with a step of 1 s the samples fall at 1.5 s, 2.5 s and so on,
        // clear of the moments when the lights change.
        rt.advance(0.5);
        for (const std::string& want : c.lit) {
            rt.advance(1);
            std::string now;
            for (GameObject* p : products) now += p->activeSelf() ? '1' : '0';
            EXPECT_EQ(now, want);
        }
    }
}

} // namespace
