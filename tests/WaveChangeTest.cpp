// The wave change on a real Derby level with two waves: from the moment the first wave is
// cleared until the second is in play some camera draws every frame, and while the match camera
// is hidden it is the wave change's own, looking at the arena and the plane, with the wave's text.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "content/GameplaySceneBuilder.h"
#include "engine/core/Engine.h"
#include "engine/nav/NavSystem.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Camera.h"
#include "engine/store/Prefs.h"
#include "engine/ui/Text.h"
#include "game/match/GamePlayHud.h"
#include "game/match/LevelBaseTask.h"
#include "game/state/Constant.h"
#include "game/state/Tags.h"
#include "game/vehicles/HealthScript.h"
#include "support/GameSceneTest.h"

using namespace engine;

namespace {

class WaveChangeTest : public support::GameSceneTest {
protected:
    void play(int mode, int level) {
        rt = std::make_unique<Runtime>();
        rt->addSystem<PhysicsWorld>();
        rt->addSystem<NavSystem>();
        Prefs::setInt("ModeSelection", mode);
        Prefs::setInt("EnvironmentSelection", 0);
        Prefs::setInt("SelectedLevel", level);
        Prefs::setInt("SelectedBus", 0);
        rt->registerScene(Constant::GameplayScreen, [] { GameplaySceneBuilder::build(); });
        rt->loadSceneNow(Constant::GameplayScreen);
        rt->runFrames(2);
    }
    // Within the camera's vertical field of view (and in front of it).
    static bool sees(const Camera& c, const Vector3& point) {
        const Vector3 to = point - c.transform().position();
        return Vector3::angle(c.transform().forward(), to) < c.fieldOfView * 0.5f;
    }
    std::unique_ptr<Runtime> rt;
};

TEST_F(WaveChangeTest, SomeCameraDrawsEveryFrameAndTheSequenceShowsTheArena) {
    for (int mode : {0, 1}) {
        SCOPED_TRACE(mode == 0 ? "Derby level 4" : "Shooting level 3");
        play(mode, mode == 0 ? 4 : 3);
        auto* task = rt->findObjectOfType<LevelBaseTask>();
        ASSERT_NE(task, nullptr);
        ASSERT_EQ(task->EnemyWaves, 2);
        GameObject* player = rt->findWithTag(Tags::Player);
        ASSERT_NE(player, nullptr);
        player->getComponent<HealthScript>()->startingHealth = 1e9f; // the sequence is the subject
        player->getComponent<HealthScript>()->currentHealth = 1e9f;
        for (GameObject* e : rt->findAllWithTag(Tags::Enemy))
            if (auto* h = e->getComponent<HealthScript>()) h->Damage(1e9f);

        int sequenceFrames = 0, dark = 0;
        const int frames = 26 * 60;
        for (int i = 0; i < frames; ++i) {
            rt->runFrames(1);
            Camera* c = Camera::active();
            if (!c) {
                ++dark;
                continue;
            }
            if (c->gameObject().compareTag(Tags::MainCamera)) continue;
            if (c->gameObject().name() == "SlowMoCamera") continue; // the last wreck's, before the sequence
            ++sequenceFrames;
            EXPECT_EQ(c->gameObject().name(), "GarageCamera");
            EXPECT_TRUE(sees(*c, {0, 0, 0})) << "the arena's centre";
            EXPECT_TRUE(sees(*c, task->plane->transform().position())) << "the plane";
            ASSERT_TRUE(task->waveText);
            EXPECT_TRUE(task->waveText->gameObject().activeInHierarchy());
            EXPECT_EQ(task->waveText->text, "WAVE 2");
        }
        EXPECT_EQ(dark, 0) << "frames with no camera drawing (a black screen)";
        // 17 s of the sequence with the match camera hidden.
        EXPECT_NEAR(sequenceFrames, 17 * 60, 3);
        Camera* after = Camera::active();
        ASSERT_NE(after, nullptr);
        EXPECT_TRUE(after->gameObject().compareTag(Tags::MainCamera));
        EXPECT_FALSE(task->waveText->gameObject().activeInHierarchy());
    }
}

// The wave change lowers the gravity for its sequence; a match left during it (Next, Restart,
// Home all load a scene) starts the next with the default gravity.
TEST_F(WaveChangeTest, TheWaveChangesGravityDoesNotLeakIntoTheNextMatch) {
    play(0, 4);
    for (GameObject* e : rt->findAllWithTag(Tags::Enemy))
        if (auto* h = e->getComponent<HealthScript>()) h->Damage(1e9f);
    rt->advance(10); // slow motion, then the sequence's first seconds
    ASSERT_FLOAT_EQ(PhysicsWorld::get().gravity().y, LevelBaseTask::kWaveChangeGravity);
    rt->loadScene(Constant::GameplayScreen);
    rt->runFrames(2);
    EXPECT_FLOAT_EQ(PhysicsWorld::get().gravity().y, LevelBaseTask::kNormalGravity);
    EXPECT_FLOAT_EQ(Time::timeScale(), 1.0f);
    GameObject* player = rt->findWithTag(Tags::Player);
    ASSERT_NE(player, nullptr);
    const float y = player->transform().position().y;
    rt->advance(2);
    EXPECT_NEAR(player->transform().position().y, y, 0.5f) << "the new match's cars rest on their wheels";
}

} // namespace
