// Coin displays: a saved number shown whenever the display starts or is shown again.
#include <gtest/gtest.h>

#include <climits>

#include "engine/store/Prefs.h"
#include "game/menu/ShowCoins.h"
#include "support/GameSceneTest.h"

using namespace engine;

namespace {

// Checks that ShowCoins writes a saved number into its text when it starts or is shown again, with
// each test saving a value, building a display and comparing the text.
class ShowCoinsTest : public support::GameSceneTest {
protected:
    ShowCoins& display(const std::string& key = "Coins") {
        ShowCoins* out = nullptr;
        rt.build([&] {
            GameObject& o = GameObject::create("Coins");
            auto& s = o.addComponent<ShowCoins>();
            s.CoinText = &o.addComponent<Text>();
            s.PlayerPrefString = key;
            out = &s;
        });
        // The display reads its number during this frame, so the value must be saved before this
        // helper is called.
        rt.runFrames(1);
        return *out;
    }
    Runtime rt;
};

TEST_F(ShowCoinsTest, ShowsTheSavedNumberInDecimalAndZeroWhenAbsentOrNegative) {
    struct Case {
        bool set;
        int value;
        const char* shown;
    };
    // The two int limits check that the largest value keeps all its digits and that the smallest
    // is shown as 0 like other negatives.
    for (Case c : {Case{false, 0, "0"}, Case{true, 1234567, "1234567"}, Case{true, -40, "0"},
                   Case{true, INT_MAX, "2147483647"}, Case{true, INT_MIN, "0"}}) {
        SCOPED_TRACE(c.value);
        Prefs::resetForTests();
        if (c.set) Prefs::setInt("Coins", c.value);
        EXPECT_EQ(display().CoinText->text, c.shown);
    }
}

TEST_F(ShowCoinsTest, ADisplayShownAgainShowsTheNewBalanceAndAVisibleOneKeepsTheOld) {
    Prefs::setInt("Coins", 100);
    ShowCoins& hidden = display();
    ShowCoins& visible = display();
    hidden.gameObject().setActive(false);
    Prefs::setInt("Coins", 40);
    // A frame passes with the new balance saved, which shows that the visible display does not
    // poll for changes.
    rt.runFrames(1);
    hidden.gameObject().setActive(true);
    rt.runFrames(1);
    EXPECT_EQ(hidden.CoinText->text, "40");
    EXPECT_EQ(visible.CoinText->text, "100");
}

TEST_F(ShowCoinsTest, AnyKeyCanBeShown) {
    Prefs::setInt("Rockets", 7);
    EXPECT_EQ(display("Rockets").CoinText->text, "7");
}

} // namespace
