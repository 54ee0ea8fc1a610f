// Vehicle paint: the skin component on showroom and match vehicles.
#include <gtest/gtest.h>

#include <climits>

#include "content/ContentLibrary.h"
#include "content/SceneCatalog.h"
#include "content/SkinPaints.h"
#include "content/VehicleFactory.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/SkinTexture.h"
#include "engine/store/Prefs.h"
#include "game/match/LevelLoader.h"
#include "game/menu/CarSkinChange.h"
#include "game/state/Operations.h"
#include "game/utilities/ComponentCalls.h"
#include "support/GameSceneTest.h"
#include "support/LogCapture.h"

using namespace engine;

namespace {

// Checks which skin a vehicle's paint component picks and that it ends up on the material. The
// component chooses when it becomes active: a player reads a saved number whose key depends on the
// mode, an opponent gets a random one or, in VS, the level loader's, and a vehicle with neither
// role is left alone. Preferences and the loader must therefore be in place before a vehicle is
// made. Later tests repeat the choice through calls by name and on vehicles built for a match.
class CarSkinChangeTest : public support::GameSceneTest {
protected:
    // A painted object with five distinct skins, made active at once.
    CarSkinChange& make(bool player, bool enemy, int carindex) {
        // The roles, index and skins are filled in inside the build callback, so they are set
        // before activation reads them. The pointer carries the component out of the lambda.
        CarSkinChange* out = nullptr;
        rt.build([&] {
            auto& s = GameObject::create("Car").addComponent<CarSkinChange>();
            s.player = player;
            s.enemy = enemy;
            s.carindex = carindex;
            s.carMaterial = std::make_shared<Material>();
            for (int k = 0; k < SkinTexture::kSkinsPerVehicle; ++k)
                s.carSkins.push_back(SkinTexture::make(Color{0.5f, 0.2f, 0.2f, 1}, k, 8));
            out = &s;
        });
        return *out;
    }
    // Finds the skin by texture identity and returns -1 when the material wears none of them.
    static int painted(const CarSkinChange& s) {
        for (size_t k = 0; k < s.carSkins.size(); ++k)
            if (s.carMaterial->mainTexture == s.carSkins[k]) return static_cast<int>(k);
        return -1;
    }
    Runtime rt;
    support::LogCapture log;
};

TEST_F(CarSkinChangeTest, ThePlayersChoiceReadsTheSkinKeyOfItsMode) {
    Prefs::setInt("Car_6_Skin", 3);
    Prefs::setInt("Vs_Car_6_Skin", 1);
    EXPECT_EQ(painted(make(true, false, 6)), 3);
    // The earlier vehicle keeps its paint; a new one is made so that the choice is taken again
    // under the VS mode, which reads the Vs_ key.
    Prefs::setInt("ModeSelection", 3);
    EXPECT_EQ(painted(make(true, false, 6)), 1);
}

TEST_F(CarSkinChangeTest, ASavedSkinOutOfRangeFallsBackToTheFirstWithAWarningNamingTheKey) {
    for (int bad : {-1, 5, 1000, INT_MIN, INT_MAX}) {
        SCOPED_TRACE(bad);
        log.lines.clear();
        Prefs::setInt("Car_2_Skin", bad);
        EXPECT_EQ(painted(make(true, false, 2)), 0);
        // Exactly one warning per vehicle, so a bad value is not reported again during the same
        // activation.
        EXPECT_EQ(log.count(LogLevel::Warning, "Car_2_Skin"), 1);
    }
}

TEST_F(CarSkinChangeTest, OpponentsAreDrawnAndVsOpponentsTakeTheLevelLoadersSkin) {
    // Repeats the random draw, since a single one could fall in range by luck.
    for (int i = 0; i < 20; ++i) {
        CarSkinChange& s = make(false, true, 0);
        EXPECT_GE(s.rndNum, 0);
        EXPECT_LT(s.rndNum, 5);
        EXPECT_EQ(painted(s), s.rndNum);
    }
    Prefs::setInt("ModeSelection", 3);
    LevelLoader* loader = nullptr;
    // The loader has to exist before the next vehicle is made, because that vehicle looks for its
    // number on activation.
    rt.build([&] { loader = &GameObject::create("LevelLoader").addComponent<LevelLoader>(); });
    loader->rndNum = 2;
    EXPECT_EQ(painted(make(false, true, 0)), 2);
    // A loader number past the last skin falls back to 0 with a warning, like a bad saved one.
    loader->rndNum = 17;
    log.lines.clear();
    EXPECT_EQ(painted(make(false, true, 0)), 0);
    EXPECT_EQ(log.count(LogLevel::Warning, "no skin 17"), 1);
}

TEST_F(CarSkinChangeTest, NeitherRoleLeavesThePaintAlone) {
    CarSkinChange& s = make(false, false, 0);
    EXPECT_EQ(s.carMaterial->mainTexture, nullptr);
}

TEST_F(CarSkinChangeTest, TheLevelLoaderTurnsAnOpponentIntoATeamMateByName) {
    Prefs::setInt("ModeSelection", 3);
    Prefs::setInt("Vs_Car_4_Skin", 2);
    CarSkinChange& s = make(false, true, 4);
    // Looks the component up by type name and changes it by field name, so renaming either without
    // its Operations constant fails here.
    Component* c = ComponentCalls::findOn(s.gameObject(), Operations::CarSkinChangeType);
    ASSERT_EQ(c, &s);
    EXPECT_TRUE(ComponentCalls::readBool(c, Operations::skinEnemy));
    ComponentCalls::write(c, Operations::skinEnemy, false);
    ComponentCalls::write(c, Operations::skinPlayer, true);
    EXPECT_FALSE(s.enemy);
    EXPECT_TRUE(ComponentCalls::readBool(c, Operations::skinPlayer));
    // Repeats the choice after both flags have changed, so it now takes the player's path and
    // reads Vs_Car_4_Skin, which is 2.
    ComponentCalls::call(c, Operations::CheckCarSkin);
    EXPECT_EQ(painted(s), 2);
}

TEST_F(CarSkinChangeTest, VsRedrawsNeverMatchThePlayersTeamSkin) {
    Prefs::setInt("ModeSelection", 3);
    Prefs::setInt("Vs_Mode_Team_Skin", 1);
    // Neither role is set, so activation paints nothing and the draws below come from RndNumber
    // alone.
    CarSkinChange& s = make(false, false, 0);
    // With team skin 1 only 0 and 2 may come up. A fair draw among three that ignored the rule
    // would avoid 1 thirty times with a chance of about five in a million.
    for (int i = 0; i < 30; ++i) {
        s.RndNumber();
        EXPECT_NE(s.rndNum, 1);
        EXPECT_GE(s.rndNum, 0);
        EXPECT_LT(s.rndNum, 3);
    }
}

TEST_F(CarSkinChangeTest, MatchVehiclesWearTheSavedSkinOnTheirSharedMaterial) {
    const VehicleData& d = ContentLibrary::current().vehicles.garage[5];
    Prefs::setInt("Car_5_Skin", 4);
    // A bad number for another vehicle: reading this key by mistake would not give skin 4.
    Prefs::setInt("Car_9_Skin", 77);
    GameObject* player = nullptr;
    rt.build([&] {
        player = &GameObject::create("Player");
        VehicleFactory::build(*player, d, VehicleFactory::Driver::Player);
    });
    rt.runFrames(1);
    auto* skin = player->getComponent<CarSkinChange>();
    ASSERT_NE(skin, nullptr);
    EXPECT_TRUE(skin->player);
    EXPECT_EQ(skin->carSkins, SkinPaints::forVehicle(d));
    EXPECT_EQ(skin->carMaterial->mainTexture, skin->carSkins[4]);
    MeshRenderer* chassis = player->transform().find("Intact/Chassis")->gameObject().getComponent<MeshRenderer>();
    // The chassis and the skin component hold the same material object, so changing its texture
    // repaints the body with no further call.
    EXPECT_EQ(chassis->sharedMaterial, skin->carMaterial);
}

} // namespace

namespace {

TEST_F(CarSkinChangeTest, VsOnlyVehiclesAreSavedUnderTheirVsNumber) {
    SceneCatalog::registerAll(rt);
    rt.loadSceneNow("GamePlayNew");
    auto* loader = rt.findObjectOfType<LevelLoader>();
    ASSERT_NE(loader, nullptr);
    const int garage = static_cast<int>(ContentLibrary::current().vehicles.garage.size());
    // Makes sure there is at least one VS-only vehicle, so that garage is a valid index in the
    // list below.
    ASSERT_GT(static_cast<int>(loader->EnemyVSCars.size()), garage);
    // Takes both sides of the border: garage - 1 is the last vehicle also sold singly and garage
    // the first found only in VS. Each must carry its place in the list as its index, since the
    // skin keys are built from it.
    for (int number : {0, garage - 1, garage, static_cast<int>(loader->EnemyVSCars.size()) - 1}) {
        SCOPED_TRACE(number);
        GameObject* car = nullptr;
        rt.build([&] { car = &instantiate(loader->EnemyVSCars[static_cast<size_t>(number)]); });
        auto* skin = car->getComponent<CarSkinChange>();
        ASSERT_NE(skin, nullptr);
        EXPECT_EQ(skin->carindex, number);
        EXPECT_TRUE(skin->enemy);
    }
}

} // namespace
