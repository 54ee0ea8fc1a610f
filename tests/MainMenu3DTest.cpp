// The intro's end: the showcase car's first collision releases it and, 3 s later, turns the
// menu camera to the title view and starts the title animation; a new level skips it all.
#include <gtest/gtest.h>

#include <cmath>

#include "content/ContentLibrary.h"
#include "content/SceneCatalog.h"
#include "content/VehicleFactory.h"
#include "engine/anim/Animator.h"
#include "engine/core/Engine.h"
#include "engine/physics/Collision.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/vehicle/VehicleController.h"
#include "engine/store/Prefs.h"
#include "game/menu/MainMenu3D.h"
#include "game/menu/SmoothFollowMainMenu.h"
#include "game/state/Constant.h"
#include "game/state/Tags.h"
#include "game/vehicles/AICarController.h"
#include "support/GameSceneTest.h"
#include "support/LogCapture.h"

using namespace engine;

namespace {

// Builds a small intro by hand: two showcase cars, a menu camera and a title with its animator.
// The tests then call the collision handler and move the clock, so the timing does not depend on a
// real crash.
class MainMenu3DTest : public support::GameSceneTest {
protected:
    // Runs one frame after building, so start-up is over when it returns; a test that wants
    // Constant::Isnext seen at start must set it before this call. Leaving out the menu or the
    // camera leaves animator or follow null.
    void build(bool withMenu = true, bool withCamera = true) {
        rt.addSystem<PhysicsWorld>();
        rt.build([&] {
            if (withMenu) {
                GameObject& menu = GameObject::create("Canvas");
                menu.setTag(Tags::Menu);
                GameObject& title = GameObject::create("Title", &menu.transform());
                animator = &title.addComponent<Animator>();
                // Starts switched off, so finding it enabled later proves that the intro turned it
                // on.
                animator->setEnabled(false);
            }
            first = &GameObject::create("First");
            second = &GameObject::create("Second");
            titleView = &GameObject::create("TitleView");
            if (withCamera) {
                GameObject& cam = GameObject::create("MainCamera");
                cam.setTag(Tags::MainCamera);
                follow = &cam.addComponent<SmoothFollowMainMenu>();
                follow->target = {Ref<GameObject>(*first), Ref<GameObject>(*second)};
                follow->extraTarget = titleView;
                // Far beyond the longest run here, about 5.6 s, so a change in slot 0 comes from
                // the intro and not from the camera's own cycling.
                follow->targetSwitchTime = 100; // no cycling in the way
            }
            const VehicleData& d = ContentLibrary::current().vehicles.garage[0];
            other = &instantiate(VehicleFactory::prefab(d, VehicleFactory::Driver::AI), {0, 10, 10}, Quaternion::identity());
            car = &instantiate(VehicleFactory::prefab(d, VehicleFactory::Driver::AI), {0, 10, -10}, Quaternion::identity());
            intro = &car->addComponent<MainMenu3D>();
            intro->AnotherCar = other;
        });
        rt.runFrames(1);
    }
    // Calls the handler directly with an empty Collision, which means the handler must work
    // without any contact data.
    void crash() { intro->onCollisionEnter(Collision{}); }
    // Reads follow without a check, so it may be called only when build() made the camera.
    bool switched() const { return follow->target[0].get() == titleView; }
    AICarController& ai() const { return *car->getComponent<AICarController>(); }
    VehicleController& controller() const { return *car->getComponent<VehicleController>(); }

    Runtime rt;
    Animator* animator = nullptr;
    GameObject *first = nullptr, *second = nullptr, *titleView = nullptr, *car = nullptr, *other = nullptr;
    SmoothFollowMainMenu* follow = nullptr;
    MainMenu3D* intro = nullptr;
};

TEST_F(MainMenu3DTest, FirstCollisionReleasesTheCarAndShowsTheTitleThreeSecondsLater) {
    build();
    EXPECT_EQ(intro->Menu.get(), engine::findWithTag(Tags::Menu));
    EXPECT_TRUE(ai().enabled());
    crash();
    EXPECT_TRUE(intro->isCollison);
    EXPECT_FALSE(ai().enabled());
    EXPECT_FLOAT_EQ(controller().minEngineSoundPitch, MainMenu3D::kIdleEnginePitch);
    EXPECT_FALSE(controller().canControl); // coasts instead of pushing on at full throttle
    // 2.9 s is just short of the 3 s wait, and the 0.2 s added below takes the clock to 3.1 s,
    // just past it.
    rt.advance(2.9);
    EXPECT_FALSE(switched());
    EXPECT_FALSE(animator->enabled());
    rt.advance(0.2);
    EXPECT_TRUE(switched());
    EXPECT_EQ(follow->target[1].get(), second); // only the first slot changes
    EXPECT_TRUE(animator->enabled());
    EXPECT_TRUE(other->activeSelf()); // the crashed car stays in the show
}

TEST_F(MainMenu3DTest, ASecondCollisionNeitherRestartsTheWaitNorTouchesThePitch) {
    build();
    crash();
    rt.advance(2.0);
    // A marker value: if the second collision ran the release again, the pitch would go back to
    // kIdleEnginePitch.
    controller().minEngineSoundPitch = 0.8f;
    crash();
    EXPECT_FLOAT_EQ(controller().minEngineSoundPitch, 0.8f);
    rt.advance(1.1); // 3.1 s after the first
    ASSERT_TRUE(switched());
    // Undo what the one routine did; a second routine would do it again at 5 s.
    follow->target[0] = first;
    animator->setEnabled(false);
    // The clock reaches 5.6 s, past the 5 s at which a wait begun by the second collision, at 2 s,
    // would end.
    rt.advance(2.5);
    EXPECT_EQ(follow->target[0].get(), first);
    EXPECT_FALSE(animator->enabled());
}

TEST_F(MainMenu3DTest, NextLevelSkipsTheIntroAtOnce) {
    // Must be set before build(), because the frame run there is the one in which the intro
    // decides to skip.
    Constant::Isnext = true;
    build();
    EXPECT_TRUE(intro->isCollison);
    EXPECT_FALSE(ai().enabled());
    EXPECT_FLOAT_EQ(controller().minEngineSoundPitch, MainMenu3D::kIdleEnginePitch);
    EXPECT_TRUE(switched());
    EXPECT_FALSE(other->activeSelf());
    EXPECT_TRUE(animator->enabled());
    // Nothing is left to end: a collision now starts no second switch.
    follow->target[0] = first;
    crash();
    // Longer than the 3 s wait, so a switch started by this collision would have put titleView
    // back into slot 0.
    rt.advance(3.5);
    EXPECT_EQ(follow->target[0].get(), first);
}

TEST_F(MainMenu3DTest, WithoutTheMenuObjectTheCameraStillTurns) {
    support::LogCapture log;
    build(/*withMenu=*/false, /*withCamera=*/true);
    crash();
    // The camera turn and the title animation do not depend on each other: the missing title costs
    // one warning and the camera still switches.
    rt.advance(3.1);
    EXPECT_TRUE(switched());
    EXPECT_EQ(log.count(LogLevel::Warning, "no title animation"), 1);
}

TEST_F(MainMenu3DTest, WithoutTheMenuCameraTheTitleStillAnimates) {
    support::LogCapture log;
    build(/*withMenu=*/true, /*withCamera=*/false);
    crash();
    rt.advance(3.1);
    // The animator is checked directly, since there is no follow camera for switched() to read.
    EXPECT_TRUE(animator->enabled());
    EXPECT_EQ(log.count(LogLevel::Warning, "no menu camera"), 1);
}

// The intro as the menu scene builds it.
class MenuIntroSceneTest : public support::GameSceneTest {
protected:
    // The scenes are registered by name here, so each test can load "MainMenu" itself after
    // setting the state it needs.
    void SetUp() override {
        GameSceneTest::SetUp();
        rt.addSystem<PhysicsWorld>();
        SceneCatalog::registerAll(rt);
    }
    GameObject* camera() const { return engine::findWithTag(Tags::MainCamera); }
    SmoothFollowMainMenu& follow() const { return *camera()->getComponent<SmoothFollowMainMenu>(); }
    Runtime rt;
};

TEST_F(MenuIntroSceneTest, TheMenuCameraDrawsAndTheShowStaysNearTheOrigin) {
    rt.loadSceneNow("MainMenu");
    rt.runFrames(2);
    ASSERT_NE(camera(), nullptr);
    EXPECT_EQ(Camera::active(), camera()->getComponent<Camera>());
    EXPECT_EQ(follow().target[static_cast<size_t>(follow().targetIndex)]->name(), "ShowcaseCar");
    // Clear of the garage's showroom, which lies 300 m away.
    int shown = 0;
    for (MeshRenderer* r : rt.findObjectsOfType<MeshRenderer>(true)) {
        // Climbs to the topmost parent, because the meshes sit on child objects while the filter
        // below goes by the root's name.
        const Transform* root = &r->transform();
        while (root->parent()) root = root->parent();
        const std::string& top = root->gameObject().name();
        if (top != "MenuIntro" && top != "ShowcaseCar" && top != "AnotherCar") continue;
        ++shown;
        const Vector3 p = r->transform().position();
        // Only the distance along the ground counts; height is left out. 60 m keeps the show well
        // short of the showroom.
        EXPECT_LT(std::sqrt(p.x * p.x + p.z * p.z), 60.0f) << r->gameObject().name();
    }
    // Guards the loop above: if the root names changed, the filter would skip everything and the
    // distance check would pass without looking at a mesh.
    EXPECT_GT(shown, 20);
}

TEST_F(MenuIntroSceneTest, NextLevelSkipsTheShowOnTheFirstFrame) {
    Constant::Isnext = true;
    rt.loadSceneNow("MainMenu");
    rt.runFrames(1);
    GameObject* another = rt.find("AnotherCar", true);
    ASSERT_NE(another, nullptr);
    EXPECT_FALSE(another->activeSelf());
    // Slot 0 already holds the title view after a single frame, so the skip does not go through
    // the 3 s wait.
    EXPECT_EQ(follow().target[0]->name(), "TitleView");
    EXPECT_FALSE(rt.find("ShowcaseCar")->getComponent<AICarController>()->enabled());
}

TEST_F(MenuIntroSceneTest, ASavedVehicleOutOfRangeShowsTheFirstOneAndIsLogged) {
    // One index past the end of the garage and one below zero, so both bounds are covered.
    for (int saved : {99, -1}) {
        SCOPED_TRACE(saved);
        // A new capture for each pass, so the count of 1 belongs to this value alone.
        support::LogCapture log;
        Prefs::setInt("SelectedBus", saved);
        rt.loadSceneNow("MainMenu");
        rt.runFrames(1);
        EXPECT_EQ(log.count(LogLevel::Warning, "\"SelectedBus\" = " + std::to_string(saved)), 1);
        EXPECT_NE(rt.find("ShowcaseCar"), nullptr);
    }
}

} // namespace
