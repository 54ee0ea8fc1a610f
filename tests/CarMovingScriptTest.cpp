// The garage: opening, browsing and its buttons, buying, skins, the VS team choice and the
// orbit camera, on the real garage the menu builds.
#include <gtest/gtest.h>

#include <climits>

#include "content/ContentLibrary.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/store/Prefs.h"
#include "engine/vehicle/OrbitCamera.h"
#include "game/menu/CarMovingScript.h"
#include "game/menu/CarSkinChange.h"
#include "support/GarageScene.h"

using namespace engine;

namespace {

// Drives the garage as a player would, by opening it in a mode, stepping through entries and
// pressing its buttons, then checks saved preferences, visible controls and the camera. One entry
// number, num, indexes prices, details panels and unlock keys: single vehicles come first and VS
// teams follow, so team t is entry cars() + t. Browsing moves that number and refreshes the
// controls; buying and choosing act on the entry shown. VS takes two choices in order, a team and
// then one of its vehicles. Saved values that opening should pick up must be set before open.
const std::string kControls = "GaragePanel/AllButtons/";

class CarMovingScriptTest : public support::GarageScene {
protected:
    // Takes an entry number, so a VS team's price is asked for with cars() added to its index.
    int price(int entry) const { return garage->CarCoins[static_cast<size_t>(entry)]; }
    // Also the entry number of the first VS team.
    int cars() const { return static_cast<int>(garage->Cars.size()); }
    // Compares the texture object itself, so a different texture with the same look would not
    // count.
    bool paintedWith(CarSkinChange* s, int skin) const {
        return s->carMaterial->mainTexture == s->carSkins[static_cast<size_t>(skin)];
    }
};

TEST_F(CarMovingScriptTest, FirstOpeningInDerbyShowsVehicleZeroOwnedAndChosen) {
    // A leftover choice from an earlier visit, which opening has to replace with vehicle 0.
    Prefs::setInt("SelectedBus", 7);
    open(0);
    EXPECT_EQ(garage->num, 0);
    EXPECT_EQ(Prefs::getInt("UnlockCarIndex0"), 1);
    // The first team's key follows directly after the last single vehicle's, which is why the
    // count of vehicles names it.
    EXPECT_EQ(Prefs::getInt("UnlockCarIndex" + std::to_string(cars())), 1) << "the first VS team";
    EXPECT_EQ(Prefs::getInt("SelectedBus"), 0);
    EXPECT_EQ(Prefs::getInt("First_Game"), 1);
    EXPECT_TRUE(shown(kControls + "SelectButton"));
    EXPECT_FALSE(shown(kControls + "BuyButton"));
    EXPECT_FALSE(shown(kControls + "PriceTag"));
    EXPECT_FALSE(shown(kControls + "LockedMarker"));
    EXPECT_FALSE(shown(kControls + "GunShopButton")) << "Derby has no gun shop";
    EXPECT_TRUE(shown("GaragePanel/CarSelectionTitle"));
    EXPECT_FALSE(shown("GaragePanel/TeamSelectionTitle"));
    EXPECT_EQ(detailsShown(), 1);
    EXPECT_TRUE(garage->CarDetails[0]->activeInHierarchy());
    EXPECT_TRUE(garage->garageCamera->activeSelf()) << "the garage camera draws while the garage is open";
    EXPECT_FLOAT_EQ(garage->camController->yaw, 215);
    EXPECT_FLOAT_EQ(garage->camController->distance, 15);
    close();
    EXPECT_FALSE(garage->garageCamera->activeSelf()) << "the title keeps its own camera";
    EXPECT_FALSE(garage->showroom->activeSelf());
}

TEST_F(CarMovingScriptTest, AnEntryForSaleShowsItsPriceAndAnOwnedOneIsChosen) {
    // Leaves vehicle 1 for sale between two owned ones, so two steps show both sets of controls.
    Prefs::setInt("UnlockCarIndex2", 1);
    open(1);
    EXPECT_TRUE(shown(kControls + "GunShopButton"));
    garage->MoveRight();
    EXPECT_EQ(garage->num, 1);
    EXPECT_EQ(text(kControls + "PriceTag/Value"), std::to_string(price(1)));
    EXPECT_EQ(text(kControls + "BuyButton"), "Buy " + std::to_string(price(1)));
    EXPECT_TRUE(shown(kControls + "BuyButton"));
    EXPECT_TRUE(shown(kControls + "LockedMarker"));
    EXPECT_FALSE(shown(kControls + "SelectButton"));
    EXPECT_FALSE(shown(kControls + "GunShopButton"));
    // The saved choice stays on the last owned vehicle passed, and moves from 0 straight to 2 on
    // the next step.
    EXPECT_EQ(Prefs::getInt("SelectedBus"), 0) << "a vehicle not owned is never chosen";
    garage->MoveRight();
    EXPECT_TRUE(shown(kControls + "SelectButton"));
    EXPECT_FALSE(shown(kControls + "BuyButton"));
    EXPECT_FALSE(shown(kControls + "LockedMarker"));
    EXPECT_TRUE(shown(kControls + "GunShopButton"));
    EXPECT_EQ(Prefs::getInt("SelectedBus"), 2);
    EXPECT_EQ(detailsShown(), 1);
    EXPECT_TRUE(garage->CarDetails[2]->activeInHierarchy());
}

// Single vehicles clamp at both ends, unlike the VS teams, which wrap.
TEST_F(CarMovingScriptTest, BrowsingStopsAtBothEndsWithoutWrapping) {
    open(0);
    garage->MoveLeft();
    EXPECT_EQ(garage->num, 0);
    EXPECT_EQ(garage->BusConter, 0);
    // Three presses more than there are vehicles, so the last ones have to be ignored.
    for (int i = 0; i < cars() + 3; ++i) garage->MoveRight();
    EXPECT_EQ(garage->BusConter, cars() - 1);
    EXPECT_EQ(garage->num, cars() - 1);
    // The position, the entry and the price index are separate fields and have to stop together,
    // or the wrong price would be shown for the last vehicle.
    EXPECT_EQ(garage->carCoinsCont, cars() - 1);
    EXPECT_EQ(detailsShown(), 1);
    // The focus glides to the last vehicle and stops there.
    rt.advance(20);
    EXPECT_FALSE(garage->CamMoving);
    EXPECT_LT(Vector3::distance(garage->CamFocus->transform().position(), garage->Cars.back()->transform().position()),
              0.001f);
}

// A purchase either takes the whole price, unlocks and selects, or changes nothing. With a price
// p, a balance of p ends at 0, while p - 1 stays p - 1 and brings up the message.
TEST_F(CarMovingScriptTest, BuyingNeedsTheWholePriceAndNeverLeavesCoinsBelowZero) {
    struct Case {
        const char* what;
        int coins; // relative to the price when `relative`
        bool relative;
        bool bought;
        int after;
    };
    const Case cases[] = {
        {"exactly the price", 0, true, true, 0},
        {"one coin less", -1, true, false, -1},
        {"a negative saved balance", -5, false, false, -5},
        {"the largest balance", INT_MAX, false, true, INT_MAX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Forgets the unlock bought by the previous row, so vehicle 1 is for sale again.
        Prefs::resetForTests();
        close();
        const int p = price(1);
        // The largest balance is given as an absolute value, since adding the price to INT_MAX
        // would overflow.
        const int coins = c.relative ? p + c.coins : c.coins;
        Prefs::setInt("Coins", coins);
        open(0);
        garage->MoveRight();
        garage->unlockCar();
        EXPECT_EQ(Prefs::getInt("UnlockCarIndex1"), c.bought ? 1 : 0);
        EXPECT_EQ(Prefs::getInt("SelectedBus"), c.bought ? 1 : 0);
        // INT_MAX in the after column stands for \"INT_MAX less the price\", because the price is
        // not known when the table is written. A refused purchase has to leave the balance as it
        // was, even a negative one.
        const int expected = c.bought ? (c.after == INT_MAX ? INT_MAX - p : c.after) : coins;
        EXPECT_EQ(Prefs::getInt("Coins"), expected);
        EXPECT_EQ(shown("GaragePanel/NotEnoughCoinsMessage"), !c.bought);
        EXPECT_EQ(shown(kControls + "SelectButton"), c.bought);
        EXPECT_EQ(shown(kControls + "BuyButton"), !c.bought);
        if (c.bought) {
            EXPECT_EQ(garage->coinsText->text, std::to_string(expected));
        }
    }
}

// The balance is the thing under test: pressing buy on an owned entry must return before any coins
// are taken.
TEST_F(CarMovingScriptTest, AnOwnedVehicleIsNotChargedAgain) {
    Prefs::setInt("Coins", 5000);
    Prefs::setInt("UnlockCarIndex1", 1);
    open(0);
    garage->MoveRight();
    garage->unlockCar();
    EXPECT_EQ(Prefs::getInt("Coins"), 5000);
}

// The message can go in three ways, by time, by browsing and by closing, and each is tried after
// raising it anew.
TEST_F(CarMovingScriptTest, TheNotEnoughCoinsMessageGoesAgainAfterAMomentAndOnBrowsing) {
    open(0);
    garage->MoveRight();
    garage->unlockCar();
    ASSERT_TRUE(shown("GaragePanel/NotEnoughCoinsMessage"));
    // Reads the delay from the garage, so a change to that field does not break the test.
    rt.advance(garage->notEnoughTextSeconds + 0.1);
    EXPECT_FALSE(shown("GaragePanel/NotEnoughCoinsMessage")) << "hidden after a moment";

    garage->unlockCar();
    ASSERT_TRUE(shown("GaragePanel/NotEnoughCoinsMessage"));
    garage->MoveRight();
    EXPECT_FALSE(shown("GaragePanel/NotEnoughCoinsMessage")) << "hidden on browsing";

    // Browsing has moved on to vehicle 2, so this purchase is for that entry.
    garage->unlockCar();
    close();
    open(0);
    EXPECT_FALSE(shown("GaragePanel/NotEnoughCoinsMessage")) << "hidden on closing";
}

TEST_F(CarMovingScriptTest, TheShortNoticeShowsForOneSecondOnlyWhenCoinsFallShort) {
    open(0);
    garage->DontHaveEnoughCoins(); // vehicle 0 is free
    EXPECT_FALSE(shown("GaragePanel/NotEnoughCoinsNotice"));
    garage->MoveRight();
    garage->DontHaveEnoughCoins();
    EXPECT_TRUE(shown("GaragePanel/NotEnoughCoinsNotice"));
    // The two advances bracket the one second: the notice is still up at 0.9 and gone at 1.1.
    rt.advance(0.9);
    EXPECT_TRUE(shown("GaragePanel/NotEnoughCoinsNotice"));
    rt.advance(0.2);
    EXPECT_FALSE(shown("GaragePanel/NotEnoughCoinsNotice"));
}

// Position, saved choice and details panel all have to go back to 0; resetting only the index
// would leave the panel of vehicle 3 up.
TEST_F(CarMovingScriptTest, ReopeningStartsAgainFromVehicleZero) {
    Prefs::setInt("UnlockCarIndex3", 1);
    open(0);
    for (int i = 0; i < 3; ++i) garage->MoveRight();
    EXPECT_EQ(Prefs::getInt("SelectedBus"), 3);
    close();
    open(0);
    EXPECT_EQ(garage->num, 0);
    EXPECT_EQ(garage->BusConter, 0);
    EXPECT_EQ(Prefs::getInt("SelectedBus"), 0);
    EXPECT_EQ(detailsShown(), 1) << "the details of vehicle 3 do not stay up under vehicle 0's";
    EXPECT_TRUE(garage->CarDetails[0]->activeInHierarchy());
}

TEST_F(CarMovingScriptTest, SkinMarkersFollowTheVehicleShownAndASkinPressPaintsIt) {
    Prefs::setInt("Car_0_Skin", 3);
    Prefs::setInt("Car_1_Skin", 1);
    open(0);
    EXPECT_EQ(marker(), 3);
    EXPECT_TRUE(paintedWith(garage->CarSkins[0].get(), 3));
    garage->MoveRight();
    EXPECT_EQ(marker(), 1);
    // A press acts on the vehicle being shown: it saves under that vehicle's key, moves the marker
    // and repaints, all without reopening.
    garage->ChangeCarSkin(4);
    EXPECT_EQ(Prefs::getInt("Car_1_Skin"), 4);
    EXPECT_EQ(marker(), 4);
    EXPECT_TRUE(paintedWith(garage->CarSkins[1].get(), 4));
    garage->ChangeCarSkin(9); // no such button
    // A rejected press leaves the saved skin as it was instead of storing a number that would have
    // to be corrected later.
    EXPECT_EQ(Prefs::getInt("Car_1_Skin"), 4);
    EXPECT_EQ(log.count(LogLevel::Warning, "no skin 9"), 1);
}

TEST_F(CarMovingScriptTest, SavedSkinsOutOfRangeFallBackToTheFirstWithAWarning) {
    // Valid skins are 0 to 4, so -1 and 5 are the nearest wrong values, and the integer limits
    // catch arithmetic done before the range check.
    for (int bad : {-1, 5, 99, INT_MIN, INT_MAX}) {
        SCOPED_TRACE(bad);
        close();
        // Clears earlier warnings, so the count below belongs to this value alone.
        log.lines.clear();
        Prefs::setInt("Car_0_Skin", bad);
        open(0);
        EXPECT_EQ(marker(), 0);
        EXPECT_TRUE(paintedWith(garage->CarSkins[0].get(), 0));
        EXPECT_GE(log.count(LogLevel::Warning, "Car_0_Skin"), 1);
    }
}

TEST_F(CarMovingScriptTest, VsTeamBrowsingWrapsWithExactlyOneDetailsPanelUp) {
    open(3);
    EXPECT_EQ(garage->num, cars());
    EXPECT_TRUE(shown("GaragePanel/TeamSelectionTitle"));
    EXPECT_EQ(marker(), -1) << "no skin buttons before a team is chosen";
    for (auto& c : garage->Cars) EXPECT_FALSE(c->activeInHierarchy());
    for (auto& t : garage->VsTeamCars) EXPECT_TRUE(t->activeInHierarchy());
    garage->MoveLeft();
    // One step left of team 0 is team 4, the last of five.
    EXPECT_EQ(garage->BusConterVsTeam, 4);
    EXPECT_EQ(garage->carNum, 4);
    EXPECT_EQ(garage->num, cars() + 4);
    EXPECT_EQ(detailsShown(), 1);
    EXPECT_TRUE(garage->CarDetails[static_cast<size_t>(cars() + 4)]->activeInHierarchy());
    EXPECT_TRUE(shown(kControls + "BuyButton")) << "team 4 is for sale";
    garage->MoveRight();
    EXPECT_EQ(garage->BusConterVsTeam, 0);
    EXPECT_EQ(garage->num, cars());
    EXPECT_EQ(detailsShown(), 1);
    EXPECT_TRUE(shown(kControls + "SelectButton"));
    // Seven steps from team 0 pass the end once: 7 mod 5 = 2.
    for (int i = 0; i < 7; ++i) garage->MoveRight();
    EXPECT_EQ(garage->BusConterVsTeam, 2);
    EXPECT_EQ(detailsShown(), 1);
}

TEST_F(CarMovingScriptTest, VsChoosingTeamTwoAndItsVehicleOneStoresTheChoice) {
    const int teamEntry = cars() + 2;
    Prefs::setInt("UnlockCarIndex" + std::to_string(teamEntry), 1);
    // The vehicle's own VS number, which differs from its place 1 within the team and names its
    // skin key.
    const int number = garage->vsTeam[2].vsTeamCars[1];
    Prefs::setInt("Vs_Car_" + std::to_string(number) + "_Skin", 2);
    open(3);
    garage->MoveRight();
    garage->MoveRight();
    // While teams are browsed SelectedBus holds the team's entry number; choosing a vehicle later
    // replaces it with that vehicle's number.
    EXPECT_EQ(Prefs::getInt("SelectedBus"), teamEntry);
    // The first call chooses the team. From then on the arrows step through its vehicles, and the
    // second call chooses one.
    garage->VsModeSelectVehicle();
    EXPECT_TRUE(garage->teamSelected);
    EXPECT_EQ(Prefs::getInt("Vs_Selected_Team"), 2);
    EXPECT_TRUE(garage->handIndication->activeInHierarchy());
    EXPECT_FLOAT_EQ(garage->camController->distance, 23);
    EXPECT_EQ(text(kControls + "SelectButton"), "Drive this car");
    garage->MoveRight();
    EXPECT_EQ(garage->BusConterVsCar, 1);
    EXPECT_EQ(marker(), 2);
    // Children of the team object are in vehicle order, so index 1 is the vehicle now pointed at;
    // the hand floats 5.5 above it.
    GameObject& car = garage->VsTeamCars[2]->transform().children()[1]->gameObject();
    EXPECT_LT(Vector3::distance(garage->handIndication->transform().position(),
                                car.transform().position() + Vector3::up() * 5.5f),
              1e-3f);
    garage->MoveRight();
    garage->MoveRight(); // past vehicle 2: nothing
    // Vehicles in a team clamp at 2 and do not wrap as the teams do.
    EXPECT_EQ(garage->BusConterVsCar, 2);
    garage->MoveLeft();
    garage->VsModeSelectVehicle();
    EXPECT_EQ(Prefs::getInt("Vs_Selected_Car"), 1);
    EXPECT_EQ(Prefs::getInt("SelectedBus"), number);
    // The skin saved for the chosen vehicle is copied to the team-wide key.
    EXPECT_EQ(Prefs::getInt("Vs_Mode_Team_Skin"), 2);
}

TEST_F(CarMovingScriptTest, VsATeamNotOwnedCannotBeChosen) {
    open(3);
    garage->MoveRight();
    garage->VsModeSelectVehicle();
    EXPECT_FALSE(garage->teamSelected);
    // Asks for the key itself, because a stored 0 would mean team 0 and could look the same as
    // nothing stored.
    EXPECT_FALSE(Prefs::hasKey("Vs_Selected_Team"));
}

TEST_F(CarMovingScriptTest, VsASkinPressPaintsAllThreeVehiclesOfTheChosenTeam) {
    open(3);
    garage->VsModeSelectVehicle();
    // Three skins are offered here, so indices 0 to 2 are valid and 3 is the first one refused.
    EXPECT_EQ(garage->skinButtonsInUse(), 3);
    garage->ChangeCarSkin(2);
    // The skin is saved per vehicle, under three keys, so each key and each painted material is
    // checked.
    for (int number : garage->vsTeam[0].vsTeamCars) {
        EXPECT_EQ(Prefs::getInt("Vs_Car_" + std::to_string(number) + "_Skin"), 2);
        EXPECT_TRUE(paintedWith(garage->VsTeamSkins[static_cast<size_t>(number)].get(), 2));
    }
    EXPECT_EQ(marker(), 2);
    garage->ChangeCarSkin(3); // only the first three skins in VS
    EXPECT_EQ(Prefs::getInt("Vs_Car_" + std::to_string(garage->vsTeam[0].vsTeamCars[0]) + "_Skin"), 2);
}

TEST_F(CarMovingScriptTest, VsSavedChoicesOutOfRangeFallBackWithAWarningNamingTheKey) {
    struct Case {
        const char* key;
        int value;
    };
    for (Case c : {Case{"Vs_Selected_Team", 9}, Case{"Vs_Selected_Team", -1}, Case{"Vs_Selected_Car", 3},
                   Case{"Vs_Selected_Car", INT_MIN}}) {
        SCOPED_TRACE(std::string(c.key) + " " + std::to_string(c.value));
        Prefs::resetForTests();
        log.lines.clear();
        close();
        open(3);
        // Written after opening, so that the bad value is in place when VsModeAssignPlayer reads
        // it.
        Prefs::setInt(c.key, c.value);
        garage->VsModeAssignPlayer();
        garage->ChangeCarSkin(1);
        EXPECT_GE(log.count(LogLevel::Warning, c.key), 1);
        // A bad team or vehicle is read as 0. The other key is absent after the reset, so each row
        // ends on vehicle 0 of team 0.
        EXPECT_EQ(Prefs::getInt("SelectedBus"), garage->vsTeam[0].vsTeamCars[0]);
    }
}

// Each call to UpdateCamPos turns the camera one step, the shorter way round. For team 4, which
// rests at 360, a yaw of 50 drops to 48.5 while 200 rises to 201.5, and 1 becomes 360 instead of
// going below zero.
TEST_F(CarMovingScriptTest, VsTheCameraTurnsTowardTheTeamShownByOneAndAHalfDegreesAStep) {
    struct Case {
        int team;
        float yaw, after;
    };
    const Case cases[] = {
        // A yaw that is not a multiple of 1.5 rocks within 1.5 of its goal.
        {0, 10, 11.5f}, {0, 90, 90}, {0, 120, 118.5f}, {0, 360, 0},  {1, 179, 179}, {1, 150, 151.5f}, {2, 200, 198.5f},
        {3, 269, 269}, {3, 300, 298.5f}, {4, 50, 48.5f}, {4, 1, 360}, {4, 200, 201.5f}, {4, 360, 360},
    };
    open(3);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.team) + " from " + std::to_string(c.yaw));
        // Sets the team and yaw directly, so each row tests a single step without browsing there
        // first.
        garage->BusConterVsTeam = c.team;
        garage->camController->yaw = c.yaw;
        garage->UpdateCamPos();
        EXPECT_FLOAT_EQ(garage->camController->yaw, c.after);
    }
    garage->teamSelected = true;
    garage->camController->yaw = 10;
    garage->UpdateCamPos();
    EXPECT_FLOAT_EQ(garage->camController->yaw, 10) << "no turn once a team is chosen";
}

TEST_F(CarMovingScriptTest, ThePlayButtonAndArrowsAreWordedAndTheArrowsTintWhileHeld) {
    open(0);
    EXPECT_EQ(text(kControls + "SelectButton"), "Select");
    EXPECT_EQ(text(kControls + "PreviousButton"), "<");
    EXPECT_EQ(text(kControls + "NextButton"), ">");
    EXPECT_EQ(text(kControls + "BackButton"), "Back");
    // Called in pairs, as press and release of the arrow: the tint lasts just while it is held and
    // has to return to white.
    garage->Onpointleft_Move();
    EXPECT_EQ(garage->Left_move->color, Color::red());
    garage->OFFpointleft_Move();
    EXPECT_EQ(garage->Left_move->color, Color::white());
    garage->OnpointRight_Move();
    EXPECT_EQ(garage->Right_Move->color, Color::red());
    garage->OFFnpointRight_Move();
    EXPECT_EQ(garage->Right_Move->color, Color::white());
}

} // namespace

namespace {

TEST_F(CarMovingScriptTest, OnlyTheVehiclesNearTheFocusAreDrawn) {
    open(0);
    rt.runFrames(1);
    // A vehicle counts as drawn only when all of its mesh renderers are enabled, so one part
    // switched off is enough to fail it.
    auto drawn = [](GameObject& car) {
        for (MeshRenderer* r : car.getComponentsInChildren<MeshRenderer>())
            if (!r->enabled()) return false;
        return true;
    };
    EXPECT_TRUE(drawn(*garage->Cars[0]));
    EXPECT_TRUE(drawn(*garage->Cars[1])) << "the next car waits at the side of the picture";
    EXPECT_FALSE(drawn(*garage->Cars[5]));
    for (int i = 0; i < 5; ++i) garage->MoveRight();
    // Gives the focus time to glide to vehicle 5, since what is drawn depends on where the focus
    // is and not on the entry number.
    rt.advance(10);
    EXPECT_TRUE(drawn(*garage->Cars[5]));
    EXPECT_FALSE(drawn(*garage->Cars[0]));
}

} // namespace
