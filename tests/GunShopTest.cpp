// The gun shop of the garage and the guns on the showroom and match vehicles.
#include <gtest/gtest.h>

#include <climits>

#include "content/ContentLibrary.h"
#include "content/SceneCatalog.h"
#include "engine/store/Prefs.h"
#include "game/menu/CarMovingScript.h"
#include "game/menu/PurchaseGuns.h"
#include "game/state/Tags.h"
#include "support/ContentCopy.h"
#include "support/GarageScene.h"

using namespace engine;

namespace {

const std::string kShop = "GaragePanel/GunShopPanel/";

// Tests open the garage in a given mode, act through its methods, and then compare the panels, the
// saved values and the gun models. Ownership is saved per gun and vehicle under "UnlockGun", the
// gun index and the vehicle index, so "UnlockGun20" is gun 2 on vehicle 0.
class GunShopTest : public support::GarageScene {
protected:
    PurchaseGuns& gunsOf(int v) { return *garage->Cars[static_cast<size_t>(v)]->getComponent<PurchaseGuns>(); }
    // The gun model shown on vehicle v: its index, -1 for none, -2 for several.
    int gunShown(int v) {
        int found = -1;
        PurchaseGuns& g = gunsOf(v);
        for (int k = 0; k < g.gunCount(); ++k)
            if (g.guns[static_cast<size_t>(k)]->activeSelf()) found = found == -1 ? k : -2;
        // Once two active models have been met the value stays at -2, as only the first one found
        // can replace -1.
        return found;
    }
    // Prices are read from the garage and not written into the tests, so the purchase checks hold
    // when the content's prices change.
    int price(int g) const { return garage->coins_guns[static_cast<size_t>(g)]; }
};

TEST_F(GunShopTest, TheShopButtonShowsInShootingOnly) {
    for (int mode : {0, 1, 2, 3}) {
        SCOPED_TRACE(mode);
        // The garage is closed before each opening so that it starts again in the new mode. The
        // first round does this with nothing opened by the test yet.
        close();
        open(mode);
        EXPECT_EQ(shown("GaragePanel/AllButtons/GunShopButton"), mode == 1);
    }
}

TEST_F(GunShopTest, OpeningHidesTheGarageControlsAndClosingBringsThemBack) {
    open(1);
    garage->punchase_Gunson();
    EXPECT_TRUE(shown("GaragePanel/GunShopPanel"));
    EXPECT_FALSE(shown("GaragePanel/AllButtons"));
    EXPECT_EQ(text(kShop + "LightGunButton"), "Light gun");
    EXPECT_EQ(text(kShop + "CloseButton"), "Close");
    garage->punchase_Gunsoff();
    EXPECT_FALSE(shown("GaragePanel/GunShopPanel"));
    EXPECT_TRUE(shown("GaragePanel/AllButtons"));
}

TEST_F(GunShopTest, LookingAtAnOwnedGunSelectsItAndAnUnownedOneShowsItsPrice) {
    Prefs::setInt("UnlockGun20", 1);
    Prefs::setInt("Selectgun", 0);
    open(1);
    garage->punchase_Gunson();
    // Gun 1 is not owned on vehicle 0, so looking at it changes the model and the price but not
    // the saved choice. Gun 2 is owned, and looking at it is enough to select it.
    garage->Selectgun(1);
    EXPECT_EQ(text(kShop + "GunPrice"), std::to_string(price(1)));
    EXPECT_EQ(text(kShop + "BuyGunButton"), "Buy " + std::to_string(price(1)));
    EXPECT_TRUE(shown(kShop + "BuyGunButton"));
    EXPECT_EQ(Prefs::getInt("Selectgun"), 0) << "not owned: the selection stays";
    EXPECT_EQ(gunShown(0), 1) << "the gun looked at is shown";
    garage->Selectgun(2);
    EXPECT_FALSE(shown(kShop + "BuyGunButton"));
    EXPECT_TRUE(shown(kShop + "GunOwned"));
    EXPECT_EQ(Prefs::getInt("Selectgun"), 2);
    garage->Selectgun(7); // no such gun
    // The refused index leaves the shop on gun 2, the last valid one, and a single warning is
    // logged.
    EXPECT_EQ(garage->count_gun, 2);
    EXPECT_EQ(log.count(LogLevel::Warning, "no gun 7"), 1);
}

TEST_F(GunShopTest, BuyingNeedsThePriceAndTheGunIsOwnedForThatVehicleOnly) {
    struct Case {
        const char* what;
        int coins;
        bool bought;
    };
    for (Case c : {Case{"exactly the price", 0, true}, Case{"one coin less", -1, false}, Case{"negative balance", INT_MIN, false}}) {
        SCOPED_TRACE(c.what);
        Prefs::resetForTests();
        close();
        // The coins of a case are an offset from the price, so 0 means exactly enough and -1 one
        // too few. INT_MIN is no offset but a mark for a balance of -100, and it is tested first
        // so that it is never added to the price.
        const int coins = c.coins == INT_MIN ? -100 : price(1) + c.coins;
        Prefs::setInt("Coins", coins);
        Prefs::setInt("UnlockCarIndex1", 1);
        open(1);
        garage->punchase_Gunson();
        garage->Selectgun(1);
        garage->Buy_Gun();
        // Paying the exact price leaves 0 coins, records the gun for vehicle 0 and selects it. In
        // the refused cases the balance, the ownership and the selection must all be unchanged.
        EXPECT_EQ(Prefs::getInt("UnlockGun10"), c.bought ? 1 : 0);
        EXPECT_EQ(Prefs::getInt("Selectgun"), c.bought ? 1 : 0);
        EXPECT_EQ(Prefs::getInt("Coins"), c.bought ? 0 : coins);
        EXPECT_EQ(shown(kShop + "BuyGunButton"), !c.bought);
        // The same gun on the next vehicle is still for sale.
        garage->punchase_Gunsoff();
        // The shop is closed for the move and opened again on vehicle 1. Its key for the same gun
        // is "UnlockGun11", which the purchase on vehicle 0 must not have written.
        garage->MoveRight();
        garage->punchase_Gunson();
        garage->Selectgun(1);
        EXPECT_TRUE(shown(kShop + "BuyGunButton"));
        EXPECT_EQ(Prefs::getInt("UnlockGun11"), 0);
    }
}

TEST_F(GunShopTest, AGunOwnedIsNotChargedAgain) {
    Prefs::setInt("Coins", 5000);
    Prefs::setInt("UnlockGun10", 1);
    open(1);
    garage->punchase_Gunson();
    garage->Selectgun(1);
    // The purchase is called directly although the buy button is hidden for an owned gun, so the
    // method itself has to refuse the charge.
    garage->Buy_Gun();
    EXPECT_EQ(Prefs::getInt("Coins"), 5000);
}

TEST_F(GunShopTest, ClosingAfterLookingAtAnUnownedGunLeavesNoGunButKeepsTheSelection) {
    Prefs::setInt("UnlockGun00", 1);
    open(1);
    garage->punchase_Gunson();
    garage->Selectgun(0);
    EXPECT_EQ(Prefs::getInt("Selectgun"), 0);
    // Gun 2 is only being looked at. Closing the shop takes its model off the vehicle, while the
    // saved selection stays at gun 0, chosen just before.
    garage->Selectgun(2);
    garage->punchase_Gunsoff();
    EXPECT_EQ(gunShown(0), -1);
    EXPECT_EQ(Prefs::getInt("Selectgun"), 0);
    garage->punchase_Gunson();
    garage->Selectgun(0);
    garage->punchase_Gunsoff();
    EXPECT_EQ(gunShown(0), 0) << "an owned gun stays on the vehicle";
}

TEST_F(GunShopTest, TheShowroomShowsTheSelectedGunOnlyInShootingAndOnlyWhereOwned) {
    Prefs::setInt("Selectgun", 2);
    // The key covers vehicle 0 alone. The same selection must therefore show on that vehicle and
    // leave vehicle 1 bare.
    Prefs::setInt("UnlockGun20", 1);
    open(0);
    EXPECT_EQ(gunShown(0), -1) << "Derby shows no gun";
    close();
    open(1);
    EXPECT_EQ(gunShown(0), 2);
    EXPECT_EQ(gunShown(1), -1) << "gun 2 is not owned for vehicle 1";
}

TEST_F(GunShopTest, AMatchVehicleShowsTheSelectedGunOnlyInShootingAndOwnedForTheChosenVehicle) {
    struct Case {
        int mode, selected, ownedOn;
        bool shown;
    };
    // The chosen vehicle is always 4. The first case is the one that shows a gun. The others fail
    // in turn on the mode, on ownership for vehicle 3 instead of 4, and on a selection above and
    // below the three guns.
    const Case cases[] = {{1, 1, 4, true}, {0, 1, 4, false}, {1, 1, 3, false}, {1, 9, 4, false}, {1, -3, 4, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + " gun " + std::to_string(c.selected) + " owned on " +
                     std::to_string(c.ownedOn));
        Prefs::resetForTests();
        Prefs::setInt("ModeSelection", c.mode);
        Prefs::setInt("SelectedBus", 4);
        Prefs::setInt("Selectgun", c.selected);
        // The key is written even for the selections 9 and -3, as "UnlockGun94" and
        // "UnlockGun-34". Ownership is then satisfied, so it must be the range check that refuses
        // them.
        Prefs::setInt("UnlockGun" + std::to_string(c.selected) + std::to_string(c.ownedOn), 1);
        GameObject* guns[3] = {};
        GameObject* player = nullptr;
        rt.build([&] {
            GameObject& car = GameObject::create("PlayerCar");
            player = &car;
            auto& pg = car.addComponent<PurchaseGuns>();
            // The component is marked as a match vehicle before its first frame, since that frame
            // decides which model is switched on.
            pg.gameplay = true;
            for (int k = 0; k < 3; ++k) {
                guns[k] = &GameObject::create("Gun" + std::to_string(k), &car.transform());
                guns[k]->setActive(false);
                pg.guns.emplace_back(*guns[k]);
            }
        });
        rt.runFrames(1);
        bool any = false;
        for (GameObject* g : guns) any = any || g->activeSelf();
        EXPECT_EQ(any, c.shown);
        if (c.shown) {
            // A gun is shown only in the case with a valid selection, so the index stays inside
            // the array here.
            EXPECT_TRUE(guns[c.selected]->activeSelf());
        }
        if (c.selected >= 3 || c.selected < 0) {
            EXPECT_GE(log.count(LogLevel::Warning, "Selectgun"), 1);
        }
        // The car is removed and a frame is run before the next case builds another one in the
        // same runtime.
        destroy(*player);
        rt.runFrames(1);
    }
}

// The key joins the two indexes without a separator. Gun 11 on vehicle 0 and gun 1 on vehicle 10
// would both give "UnlockGun110", while a gun index of one digit can be read in one way only.
TEST(GunPricesTest, TheGunListIsHeldToTenSoTheOwnershipKeysStayDistinct) {
    support::ContentCopy copy;
    copy.edit("vehicles.json", [](nlohmann::json& j) {
        j["gunPrices"] = nlohmann::json::array();
        for (int i = 0; i < 11; ++i) j["gunPrices"].push_back(100 * i);
    });
    copy.expectRefused("vehicles.json", "field \"gunPrices\": expected a list of 1 to 10 entries, got 11");
}

// Each block edits its own copy of the content, so a refusal can come from that one change only.
TEST(GunPricesTest, PricesAreNeverNegativeAndEveryVsTeamHasOne) {
    {
        support::ContentCopy copy;
        copy.edit("vehicles.json", [](nlohmann::json& j) { j["gunPrices"][1] = -5; });
        copy.expectRefused("vehicles.json", "gunPrices[1]");
    }
    {
        support::ContentCopy copy;
        // Two prices are too few for the VS teams, so the list is refused although both values are
        // valid in themselves.
        copy.edit("vehicles.json", [](nlohmann::json& j) { j["vsTeamPrices"] = {0, 100}; });
        copy.expectRefused("vehicles.json", "vsTeamPrices");
    }
}

} // namespace

namespace {

TEST_F(GunShopTest, TheShootingPlayerCarriesItsOwnedGunOrElseTheLightGun) {
    struct Case {
        const char* what;
        int mode, selected, ownedOn, mounted; // mounted -1: no gun component
    };
    // The saved vehicle is left unset, so a gun has to be owned on vehicle 0 to count. In Shooting
    // the fallback is gun 0, which needs no ownership key, as the new save shows. Derby gets no
    // gun component at all.
    const Case cases[] = {
        {"a new save", 1, 0, -1, 0},
        {"an owned heavy gun", 1, 2, 0, 2},
        {"a heavy gun owned on another car", 1, 2, 3, 0},
        {"a selection past the guns", 1, 12, 0, 0},
        {"Derby", 0, 2, 0, -1},
    };
    // The scenes are registered once, and each case then loads the real match scene by name with
    // its own saved values.
    SceneCatalog::registerAll(rt);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Prefs::resetForTests();
        Prefs::setInt("ModeSelection", c.mode);
        Prefs::setInt("Selectgun", c.selected);
        if (c.ownedOn >= 0) Prefs::setInt("UnlockGun" + std::to_string(c.selected) + std::to_string(c.ownedOn), 1);
        rt.loadSceneNow("GamePlayNew");
        rt.runFrames(2);
        GameObject* player = findWithTag(Tags::Player);
        ASSERT_NE(player, nullptr);
        auto* guns = player->getComponent<PurchaseGuns>();
        if (c.mounted < 0) {
            EXPECT_EQ(guns, nullptr);
            continue;
        }
        ASSERT_NE(guns, nullptr);
        EXPECT_TRUE(guns->gameplay);
        for (int k = 0; k < guns->gunCount(); ++k) {
            GameObject* model = guns->guns[static_cast<size_t>(k)].get();
            // Slots keep their index, but only the mounted gun has a model behind it. The others
            // must be empty, not merely switched off.
            EXPECT_EQ(model != nullptr, k == c.mounted) << k;
            if (model) {
                EXPECT_TRUE(model->activeInHierarchy()) << "the mounted gun shows";
            }
        }
    }
}

} // namespace
