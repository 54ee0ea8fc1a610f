// A mutual kill: the player's last opponent and the player destroyed in one contact (or one
// physics step) is the player's win; a player destroyed a step before the last opponent loses.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "content/GameplaySceneBuilder.h"
#include "engine/core/Engine.h"
#include "engine/nav/NavSystem.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/store/Prefs.h"
#include "game/match/GamePlayHud.h"
#include "game/state/Constant.h"
#include "game/state/Tags.h"
#include "game/vehicles/AICarController.h"
#include "game/vehicles/CarCrashRules.h"
#include "game/vehicles/HealthScript.h"
#include "support/GameSceneTest.h"

using namespace engine;

namespace {

// Runs a callback in its fixedUpdate, inside a physics step.
class StepProbe : public Component {
    DERBY_COMPONENT(StepProbe)
public:
    std::function<void()> onFixed;
    void fixedUpdate() override {
        if (onFixed) onFixed();
    }
};

class MutualKillTest : public support::GameSceneTest {
protected:
    void play(int mode, int level = 0, int arena = 0) {
        rt = std::make_unique<Runtime>();
        rt->addSystem<PhysicsWorld>();
        rt->addSystem<NavSystem>();
        Prefs::setInt("ModeSelection", mode);
        Prefs::setInt("EnvironmentSelection", arena);
        Prefs::setInt("SelectedLevel", level);
        Prefs::setInt("SelectedBus", 0);
        rt->registerScene(Constant::GameplayScreen, [] { GameplaySceneBuilder::build(); });
        rt->loadSceneNow(Constant::GameplayScreen);
        rt->runFrames(2);
        hud = rt->findObjectOfType<GamePlayHud>();
        ASSERT_NE(hud, nullptr);
        player = rt->findWithTag(Tags::Player);
        ASSERT_NE(player, nullptr);
        for (GameObject* e : rt->findAllWithTag(Tags::Enemy))
            if (e->getComponent<HealthScript>()) opponents.push_back(e);
        ASSERT_GE(opponents.size(), 1u);
        rt->advance(1.5); // everybody on the floor
    }
    static HealthScript& health(GameObject* car) { return *car->getComponent<HealthScript>(); }
    // Every opponent but the last is destroyed well before; the last one and the player are
    // left with one point of health.
    GameObject* leaveOne() {
        for (size_t i = 0; i + 1 < opponents.size(); ++i) health(opponents[i]).Damage(1e6f);
        rt->advance(0.5);
        EXPECT_FALSE(hud->matchEnded);
        // VS team-mates are parked out of the way: only the two cars meet.
        for (GameObject* mate : rt->findAllWithTag(Tags::AIPlayerCharacter))
            if (mate->getComponent<AICarController>()) mate->setActive(false);
        GameObject* last = opponents.back();
        health(last).currentHealth = 1;
        health(player).currentHealth = 1;
        return last;
    }
    // Both hurt inside one fixed step, in the order given; or the second one step later.
    void hurtInSteps(std::vector<GameObject*> order, bool sameStep) {
        StepProbe* probe = nullptr;
        rt->build([&] { probe = &GameObject::create("Probe").addComponent<StepProbe>(); });
        rt->runFrames(1);
        size_t next = 0;
        probe->onFixed = [&, order, sameStep] {
            while (next < order.size()) {
                health(order[next++]).Damage(1e6f);
                if (!sameStep) break;
            }
        };
        rt->advance(0.2);
        probe->onFixed = nullptr;
        ASSERT_EQ(next, order.size());
    }

    std::unique_ptr<Runtime> rt;
    GamePlayHud* hud = nullptr;
    GameObject* player = nullptr;
    std::vector<GameObject*> opponents;
};

// A real ram: the last opponent drives into the parked player, both on their last point.
TEST_F(MutualKillTest, ARamThatDestroysBothIsAWin) {
    for (int mode : {0, 3}) {
        SCOPED_TRACE(mode == 0 ? "Derby" : "VS");
        opponents.clear();
        play(mode);
        GameObject* last = leaveOne();
        const Vector3 at = player->transform().position();
        last->transform().setPositionAndRotation(at + Vector3{0, 0.1f, 14}, Quaternion::euler(0, 180, 0));
        player->transform().setRotation(Quaternion::identity());
        Physics::syncTransforms();
        for (GameObject* car : {last, player}) {
            car->getComponent<Rigidbody>()->setVelocity({});
            car->getComponent<Rigidbody>()->setAngularVelocity({});
        }
        for (int i = 0; i < 500 && health(player).currentHealth > 0; ++i) rt->runFrames(1);
        EXPECT_LE(health(last).currentHealth, 0) << "the ram missed";
        EXPECT_LE(health(player).currentHealth, 0) << "the ram missed " << health(last).currentHealth << " " << health(player).currentHealth;
        rt->advance(0.5);
        EXPECT_TRUE(hud->matchEnded);
        EXPECT_FALSE(hud->matchFailed) << "a mutual kill counted as a loss";
    }
}

// Both destroyed in one physics step, in either order, wins; a step apart, the first decides.
TEST_F(MutualKillTest, TheOpponentDestroyedFirstOrInTheSameStepWins) {
    struct Case { const char* what; int mode; bool playerFirst; bool sameStep; bool failed; } cases[] = {
        {"Derby: opponent then player, one step", 0, false, true, false},
        {"Derby: player then opponent, one step", 0, true, true, false},
        {"Derby: opponent a step before the player", 0, false, false, false},
        {"Derby: player a step before the opponent", 0, true, false, true},
        {"Shooting: player then opponent, one step", 1, true, true, false},
        {"Shooting: player a step before the opponent", 1, true, false, true},
        {"VS: player then opponent, one step", 3, true, true, false},
        {"VS: player a step before the opponent", 3, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        opponents.clear();
        play(c.mode);
        GameObject* last = leaveOne();
        std::vector<GameObject*> order{last, player};
        if (c.playerFirst) std::swap(order[0], order[1]);
        hurtInSteps(order, c.sameStep);
        EXPECT_LE(health(last).currentHealth, 0);
        EXPECT_LE(health(player).currentHealth, 0);
        rt->advance(0.5);
        EXPECT_TRUE(hud->matchEnded);
        EXPECT_EQ(hud->matchFailed, c.failed);
    }
}

// Not a mutual kill: opponents left, or another wave to come, the player's destruction loses.
TEST_F(MutualKillTest, APlayerDestroyedWithOpponentsLeftStillLoses) {
    for (int mode : {0, 1, 3}) {
        SCOPED_TRACE("mode " + std::to_string(mode));
        opponents.clear();
        play(mode);
        ASSERT_GE(opponents.size(), 2u);
        hurtInSteps({opponents[0], player}, true);
        rt->advance(0.5);
        EXPECT_TRUE(hud->matchEnded);
        EXPECT_TRUE(hud->matchFailed);
    }
}

} // namespace
