// The kill objective: the first wave's count, the wave change with its gravity and its
// restore, the wave-2 vehicles, the barrels, and the one win after the last wave.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/Engine.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/store/Prefs.h"
#include "game/match/LevelBaseTask.h"
#include "game/state/Constant.h"
#include "support/GameSceneTest.h"

using namespace engine;

namespace {

// Records the win calls the objective makes on the canvas.
class GamePlayHud : public Component {
    DERBY_COMPONENT(GamePlayHud)
public:
    int levelCompleteCalls = 0;
    GamePlayHud() {
        expose("ShowLevelCompleteDialog", [this](const Args&) { ++levelCompleteCalls; });
    }
};

// A test must call build before it touches the scene, because the object pointers are null until
// then. The kill count and the saved choices live outside the runtime, so they outlast a rebuild
// and build or the test has to set them again.
class LevelBaseTaskTest : public support::GameSceneTest {
protected:
    // A level with the given waves, its wave-change objects, one wave-2 car and two barrels.
    void build(std::vector<int> waves, int mode = 0, int arena = 2) {
        // The mode and arena are saved before the scene exists, so the objective already finds
        // them when it starts.
        Prefs::setInt("ModeSelection", mode);
        Prefs::setInt("EnvironmentSelection", arena);
        // The old runtime is destroyed first. Assigning the new one directly would construct it
        // while the old one was still alive.
        rt.reset();
        rt = std::make_unique<Runtime>();
        rt->addSystem<PhysicsWorld>();
        rt->build([&] {
            GameObject& canvasObj = GameObject::create("Canvas");
            canvasObj.setTag("Menu");
            hud = &canvasObj.addComponent<GamePlayHud>();
            canvas = &canvasObj;
            camera = &GameObject::create("MainCamera");
            camera->setTag("MainCamera");
            GameObject& level = GameObject::create("Level");
            task = &level.addComponent<LevelBaseTask>();
            task->EnemyWaves = static_cast<int>(waves.size());
            task->WaveTask = waves;
            // These objects start inactive, so finding one active later proves that the objective
            // switched it on.
            auto hidden = [&](const char* name) {
                GameObject& o = GameObject::create(name, &level.transform());
                o.setActive(false);
                return &o;
            };
            task->GarageCamera = garage = hidden("GarageCamera");
            task->plane = plane = hidden("Plane");
            task->bossPanel = boss = hidden("BossPanel");
            task->CarAnimation.emplace_back(animation = hidden("CarAnimation0"));
            task->carsWave2.emplace_back(wave2 = hidden("Wave2Car0"));
            // The barrels start active, the opposite of the objects above, so a hidden barrel can
            // only be the objective's doing.
            task->drumBarrel = drum = &GameObject::create("DrumBarrel", &level.transform());
            task->woodBarrel = wood = &GameObject::create("WoodBarrel", &level.transform());
        });
        // One frame lets the objective start, which is when it arms the first wave's count that
        // tests read straight after build.
        rt->runFrames(1);
    }
    float gravityY() const { return rt->getSystem<PhysicsWorld>()->gravity().y; }
    // Ends the current wave and runs the frame in which the objective sees it.
    void clearWave() {
        // The count is shared static state that falls towards zero with kills. Writing zero stands
        // for the last kill, but nothing reacts until the next frame runs.
        Constant::EnemyTaskLevelBase = 0;
        rt->runFrames(1);
    }

    // The runtime owns the scene, so the raw pointers below dangle once it is reset and are valid
    // again after build refills them.
    std::unique_ptr<Runtime> rt;
    GamePlayHud* hud = nullptr;
    LevelBaseTask* task = nullptr;
    GameObject *canvas = nullptr, *camera = nullptr, *garage = nullptr, *plane = nullptr, *boss = nullptr,
               *animation = nullptr, *wave2 = nullptr, *drum = nullptr, *wood = nullptr;
};

TEST_F(LevelBaseTaskTest, OneWaveIsWonOnceInTheFrameAfterItsLastKill) {
    build({3});
    EXPECT_EQ(Constant::EnemyTaskLevelBase, 3);
    Constant::EnemyTaskLevelBase = 1;
    rt->runFrames(3);
    EXPECT_EQ(hud->levelCompleteCalls, 0);
    // The count can jump from 1 to -1 and never equal zero, so the win has to accept zero or less.
    Constant::EnemyTaskLevelBase = -1; // two destroyed in one frame
    rt->runFrames(1);
    EXPECT_EQ(hud->levelCompleteCalls, 1);
    EXPECT_TRUE(task->isLevelComplete);
    // The count stays at -1 for these two seconds, so a win check without a latch would call the
    // canvas again on later frames.
    rt->advance(2.0);
    EXPECT_EQ(hud->levelCompleteCalls, 1);
}

TEST_F(LevelBaseTaskTest, WaveChangeLowersGravityThenRestoresItAndTheLastWaveWins) {
    build({3, 2});
    EXPECT_EQ(Constant::EnemyTaskLevelBase, 3);
    clearWave();
    // The next wave's count is armed at once.
    EXPECT_EQ(Constant::EnemyTaskLevelBase, 2);
    // The index moves from 0 to 1 while EnemyWaves drops from 2 to 1, so EnemyWaves holds the
    // waves still to clear, including the current one.
    EXPECT_EQ(task->index, 1);
    EXPECT_EQ(task->EnemyWaves, 1);

    // The change begins about 4 s after the clear. This stops at 3.9 s and the next step reaches
    // 4.1 s, which brackets that moment.
    rt->advance(3.9);
    EXPECT_TRUE(canvas->activeSelf());
    EXPECT_FLOAT_EQ(gravityY(), -9.81f);
    rt->advance(0.2);
    EXPECT_FALSE(canvas->activeSelf());
    EXPECT_FALSE(camera->activeSelf());
    EXPECT_TRUE(garage->activeSelf());
    EXPECT_TRUE(plane->activeSelf());
    EXPECT_TRUE(boss->activeSelf());
    EXPECT_FALSE(animation->activeSelf());
    EXPECT_FLOAT_EQ(gravityY(), -0.6f);

    // The animation object was still hidden at 4.1 s, so it comes on later than the cameras and
    // the low gravity do.
    rt->advance(7.0); // 11.1 s
    EXPECT_TRUE(animation->activeSelf());
    EXPECT_FALSE(wave2->activeSelf());

    rt->advance(9.8); // 20.9 s
    EXPECT_FLOAT_EQ(gravityY(), -0.6f);
    // This reaches 21.1 s, just past the end of the change, where gravity, canvas and main camera
    // return and the wave-2 car appears.
    rt->advance(0.2);
    EXPECT_TRUE(canvas->activeSelf());
    EXPECT_TRUE(camera->activeSelf());
    EXPECT_FALSE(garage->activeSelf());
    EXPECT_FALSE(plane->activeSelf());
    EXPECT_FALSE(boss->activeSelf());
    EXPECT_FALSE(animation->activeSelf());
    EXPECT_TRUE(wave2->activeSelf());
    EXPECT_FLOAT_EQ(gravityY(), -9.81f);
    // Clearing a wave that has a successor must not count as a win, even though its count reached
    // zero.
    EXPECT_EQ(hud->levelCompleteCalls, 0);

    clearWave();
    EXPECT_EQ(hud->levelCompleteCalls, 1);
}

TEST_F(LevelBaseTaskTest, WaveTwoCarsAppearOnlyWhileSelectedLevelIsAtMostTen) {
    // Withheld cars are taken off the wave's count, so the level can still be won.
    for (auto [selected, shown] : {std::pair{0, true}, std::pair{10, true}, std::pair{11, false}}) {
        SCOPED_TRACE(selected);
        Constant::Selected_Level = selected;
        build({1, 1});
        clearWave();
        rt->advance(21.1);
        EXPECT_EQ(wave2->activeSelf(), shown);
        EXPECT_FLOAT_EQ(gravityY(), -9.81f);
        // With the car shown, the second wave's count of 1 stands. With it withheld, 1 - 1 = 0, so
        // the wave is already clear and the win follows without a kill.
        EXPECT_EQ(Constant::EnemyTaskLevelBase, shown ? 1 : 0);
        EXPECT_EQ(hud->levelCompleteCalls, shown ? 0 : 1);
    }
}

TEST_F(LevelBaseTaskTest, LastWaveClearedDuringTheWaveChangeStillWins) {
    // The canvas is hidden then, so it cannot be found by its tag.
    build({1, 1});
    clearWave();
    // Five seconds falls inside the change, after the canvas is hidden and long before it returns.
    rt->advance(5.0);
    ASSERT_FALSE(canvas->activeSelf());
    clearWave();
    EXPECT_EQ(hud->levelCompleteCalls, 1);
    // This carries the clock to 22 s, past the end of the change, to show that the restore still
    // runs and adds no second win.
    rt->advance(17.0);
    EXPECT_TRUE(canvas->activeSelf());
    EXPECT_FLOAT_EQ(gravityY(), -9.81f);
    EXPECT_EQ(hud->levelCompleteCalls, 1);
}

TEST_F(LevelBaseTaskTest, BarrelsAreHiddenOnlyInDerbyOnArenaZero) {
    struct Case { int mode, arena; bool shown; };
    // The first case meets both conditions. The others break one or both, so neither the mode nor
    // the arena alone may hide the barrels.
    for (const Case& c : {Case{0, 0, false}, Case{0, 1, true}, Case{0, 2, true}, Case{1, 0, true}}) {
        SCOPED_TRACE(std::to_string(c.mode) + "/" + std::to_string(c.arena));
        build({2}, c.mode, c.arena);
        EXPECT_EQ(drum->activeSelf(), c.shown);
        EXPECT_EQ(wood->activeSelf(), c.shown);
    }
}

} // namespace
