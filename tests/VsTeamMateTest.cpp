// VS team-mates keep helping: when the opponent a team-mate chases is destroyed (a wreck,
// hidden a few seconds later), it takes the nearest opponent still in play.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "content/GameplaySceneBuilder.h"
#include "engine/core/Engine.h"
#include "engine/nav/NavSystem.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/store/Prefs.h"
#include "game/state/Constant.h"
#include "game/state/Tags.h"
#include "game/vehicles/AICarController.h"
#include "game/vehicles/HealthScript.h"
#include "support/GameSceneTest.h"

using namespace engine;

namespace {

class VsTeamMateTest : public support::GameSceneTest {
protected:
    void play(int arena) {
        rt = std::make_unique<Runtime>();
        rt->addSystem<PhysicsWorld>();
        rt->addSystem<NavSystem>();
        Prefs::setInt("ModeSelection", 3);
        Prefs::setInt("EnvironmentSelection", arena);
        Prefs::setInt("SelectedLevel", 0);
        Prefs::setInt("SelectedBus", 0);
        rt->registerScene(Constant::GameplayScreen, [] { GameplaySceneBuilder::build(); });
        rt->loadSceneNow(Constant::GameplayScreen);
        rt->runFrames(2);
    }
    std::vector<AICarController*> cars(const char* tag) const {
        std::vector<AICarController*> out;
        for (GameObject* o : rt->findAllWithTag(tag))
            if (auto* ai = o->getComponent<AICarController>()) out.push_back(ai);
        return out;
    }
    static bool inPlay(const GameObject* o) {
        const auto* h = o ? o->getComponent<HealthScript>() : nullptr;
        return o && o->activeInHierarchy() && h && !h->wreck;
    }
    std::unique_ptr<Runtime> rt;
};

TEST_F(VsTeamMateTest, AMateWhoseTargetIsDestroyedTakesALiveOpponent) {
    for (int arena : {0, 1, 2}) {
        SCOPED_TRACE("arena " + std::to_string(arena));
        play(arena);
        const std::vector<AICarController*> mates = cars(Tags::AIPlayerCharacter);
        ASSERT_EQ(mates.size(), 2u);
        ASSERT_EQ(cars(Tags::Enemy).size(), 3u);
        rt->advance(1.0);
        // Destroy opponents one by one; after each, every mate chases someone still in play.
        for (int kill = 0; kill < 2; ++kill) {
            GameObject* target = mates[0]->CarDestination.get();
            ASSERT_TRUE(inPlay(target));
            target->getComponent<HealthScript>()->Damage(1e6f);
            rt->advance(0.5); // a wreck, still shown
            for (AICarController* m : mates) EXPECT_NE(m->CarDestination.get(), target) << "chases the wreck";
            rt->advance(5.5); // the wreck is hidden (its slow motion made 2 game seconds 4 real ones)
            ASSERT_FALSE(target->activeInHierarchy());
            for (AICarController* m : mates) {
                EXPECT_TRUE(m->enabled());
                EXPECT_TRUE(inPlay(m->CarDestination.get())) << m->gameObject().name() << " lost its target";
            }
        }
    }
}

} // namespace
