// Level completion: progress, coins, rewards and the coin count-up.
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <memory>
#include <string>
#include <vector>

#include "content/HudBuilder.h"
#include "engine/core/Engine.h"
#include "engine/store/Prefs.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/match/CounterScript.h"
#include "game/match/FinalScene.h"
#include "game/match/LevelLoader.h"
#include "game/match/LevelRewards.h"
#include "game/match/GamePlayHud.h"
#include "game/state/Constant.h"
#include "support/GameSceneTest.h"
#include "support/OperationRecorder.h"

using namespace engine;

namespace {

// The recorder keeps the named operation's calls as text, name first and then the arguments, so a
// test can compare the whole list and catch a repeated call.
struct AdsCallingManager : support::OperationRecorder {
    DERBY_COMPONENT(AdsCallingManager)
public:
    AdsCallingManager() : OperationRecorder({"LevelWinAnalytics"}) {}
};
struct Tutorial : Component {
    DERBY_COMPONENT(Tutorial)
public:
    std::vector<int> windows;
    Tutorial() {
        expose("Window", [this](const Args& a) { windows.push_back(a.at(0).asInt()); });
    }
};

// A test sets saved values and list sizes, calls build, and then either calls win or drives the
// steps itself. The raw pointers belong to the current runtime and are replaced by the next build.
class LevelCompletionTest : public support::GameSceneTest {
protected:
    void build(int mode, int level) {
        rt.reset(); // one runtime per match
        rt = std::make_unique<Runtime>();
        // Mode and level go into the saved values before the HUD is built. A test that clears the
        // saved values must therefore do so before calling build, or it would wipe these two.
        Prefs::setInt("ModeSelection", mode);
        Prefs::setInt("SelectedLevel", level);
        rt->build([&] {
            hud = HudBuilder::build().getComponent<GamePlayHud>();
            GameObject::create("PlayerCar").setTag("Player");
            ads = &GameObject::create("Ads").addComponent<AdsCallingManager>();
            tutorial = &GameObject::create("Tutorial").addComponent<Tutorial>();
            // The sizes come from the lists member, so a test that wants shorter lists has to
            // change it before build.
            levelLists(lists[0], lists[1], lists[2]);
        });
        rt->runFrames(1);
    }
    // The mode's level lists, as the shipped levels have them (16 Derby, 20 Shooting,
    // 10 VS); the loader is switched off so it builds nothing.
    static LevelLoader& levelLists(int derby = 16, int shooting = 20, int vs = 10) {
        auto& loader = GameObject::create("LevelLoader").addComponent<LevelLoader>();
        loader.setEnabled(false);
        // The entries stay empty, because the progress cap depends on the length of the lists and
        // not on what they hold.
        loader.levelsArray.resize(static_cast<size_t>(derby));
        loader.levelsArray_gun.resize(static_cast<size_t>(shooting));
        loader.Vs_levelsArray.resize(static_cast<size_t>(vs));
        return loader;
    }
    // Declares the win and lets the end sequence run to the panel.
    void win() {
        hud->callOperation("ShowLevelCompleteDialog");
        // The panel appears about 11 s after the win is declared, so 11.1 s is just enough for the
        // whole end sequence.
        rt->advance(11.1);
    }
    // The flag makes the search include inactive objects, which is needed since the panels start
    // hidden. The callers use the result unchecked, so the path must exist.
    GameObject* at(const std::string& path) { return rt->find(path, true); }
    bool shown(const std::string& path) { return at(path)->activeInHierarchy(); }

    int lists[3] = {16, 20, 10}; // Derby, Shooting and VS levels in the scene
    std::unique_ptr<Runtime> rt;
    GamePlayHud* hud = nullptr;
    AdsCallingManager* ads = nullptr;
    Tutorial* tutorial = nullptr;
};

TEST_F(LevelCompletionTest, ProgressRisesByOneToItsCapOnlyWhenTheNewestLevelIsWon) {
    struct Case { int mode; const char* key; int level; int before; int after; };
    // Progress is the index of the newest open level. Winning level 14 with progress 14 gives 15,
    // the last index of 16 Derby levels, so winning 15 leaves it there. Winning level 2 with
    // progress 5 is a replay and changes nothing.
    const Case cases[] = {
        {0, "LevelLockFormMode1", 0, 0, 1},   {0, "LevelLockFormMode1", 14, 14, 15},
        {0, "LevelLockFormMode1", 15, 15, 15}, {0, "LevelLockFormMode1", 2, 5, 5},
        {1, "LevelLockFormMode2", 18, 18, 19}, {1, "LevelLockFormMode2", 19, 19, 19},
        {3, "LevelLockFormMode3", 8, 8, 9},    {3, "LevelLockFormMode3", 9, 9, 9},
        {3, "LevelLockFormMode3", 1, 4, 4},
    };
    for (const Case& c : cases) {
        // Without this wipe, coins and progress from the previous case would leak into the next
        // one.
        Prefs::resetForTests();
        Prefs::setInt(c.key, c.before);
        build(c.mode, c.level);
        win();
        EXPECT_EQ(Prefs::getInt(c.key), c.after) << c.key << " level " << c.level << " from " << c.before;
    }
}

TEST_F(LevelCompletionTest, ProgressCapsAreTheLastLevelOfEachList) {
    // Shorter lists prove that the cap follows the list length. With four Derby levels the last
    // index is 3, so progress 2 rises to 3 and progress 3 stays.
    lists[0] = 4;
    lists[1] = 3;
    lists[2] = 2;
    struct Case { int mode; const char* key; int level; int before; int after; };
    for (const Case& c : {Case{0, "LevelLockFormMode1", 3, 3, 3}, Case{0, "LevelLockFormMode1", 2, 2, 3},
                          Case{1, "LevelLockFormMode2", 2, 2, 2}, Case{3, "LevelLockFormMode3", 1, 1, 1},
                          Case{3, "LevelLockFormMode3", 0, 0, 1}}) {
        Prefs::resetForTests();
        Prefs::setInt(c.key, c.before);
        build(c.mode, c.level);
        win();
        EXPECT_EQ(Prefs::getInt(c.key), c.after) << c.key << " level " << c.level;
    }
}

TEST_F(LevelCompletionTest, DerbyWinPays100CoinsUnlocksTheNextLevelAndMovesOn) {
    Prefs::setInt("Coins", 50);
    Prefs::setInt("Rockets", 3);
    build(0, 0);
    // The end sequence is stepped by hand here instead of through win, so that the states between
    // the declaration and the panel can be checked.
    hud->callOperation("ShowLevelCompleteDialog");
    EXPECT_EQ(Prefs::getInt("Rockets"), 3) << "stock saved at once";
    EXPECT_FALSE(shown("Canvas/FireButton"));
    rt->advance(3.05);
    EXPECT_TRUE(shown("Canvas/FinalCutScene"));
    EXPECT_FALSE(rt->find("PlayerCar", true)->activeSelf());
    // The 50 saved coins plus the 100 for a Derby win make 150, already stored while the cut scene
    // is still running.
    EXPECT_EQ(Prefs::getInt("Coins"), 150) << "paid when the win is decided";
    EXPECT_EQ(Prefs::getInt("LevelLockFormMode1"), 1);
    // The clock stands at 10.95 s here and at 11.15 s after the next step, so the two checks
    // bracket the panel's appearance.
    rt->advance(7.9);
    EXPECT_FALSE(shown("Canvas/CompleteDerbyPanel"));
    rt->advance(0.2);
    EXPECT_TRUE(shown("Canvas/CompleteDerbyPanel"));
    // Comparing the whole list also proves that the win was reported once.
    EXPECT_EQ(ads->calls, (std::vector<std::string>{"LevelWinAnalytics 1 1"}));
    EXPECT_EQ(tutorial->windows, (std::vector<int>{GamePlayHud::kWindowHomePress}));
    EXPECT_FALSE(shown("Canvas/RateUsPanel"));

    hud->callOperation("ShowLevelCompleteDialog"); // a second finish-line crossing
    // Twelve seconds is longer than a full end sequence, so a second payout would have had time to
    // show.
    rt->advance(12);
    EXPECT_EQ(Prefs::getInt("Coins"), 150) << "one match pays once";

    EXPECT_TRUE(at("Canvas/CompleteDerbyPanel/NextButton")->getComponent<Button>()->press());
    // The win itself only raised the progress. The selected level moves from 0 to 1 when the
    // button is pressed.
    EXPECT_EQ(Prefs::getInt("SelectedLevel"), 1);
    EXPECT_EQ(Prefs::getInt("EnvironmentSelection"), 2);
    EXPECT_TRUE(Constant::Isnext);
}

TEST_F(LevelCompletionTest, RewardCheckSkipsUnservableRowsAndGunPartsMakeAGun) {
    Prefs::setInt("SelectedBus", 4);
    build(0, 2);
    using R = RewardAssignment;
    // Rows are tried in order and the first one that can be served wins. The first four each fail
    // for a single reason: unknown item, wrong level, wrong mode and unknown reward type. The gun
    // row is therefore reached before the shield row.
    hud->rewardAssignments = {
        R{2, ModeType::Durby, RewardType::Items, static_cast<ItemsType>(7), 5}, // no such item
        R{3, ModeType::Durby, RewardType::Items, ItemsType::Rockets, 5},        // another level
        R{2, ModeType::Shooting, RewardType::Items, ItemsType::Rockets, 5},     // another mode
        R{2, ModeType::Durby, static_cast<RewardType>(9), ItemsType::Rockets, 5},
        R{2, ModeType::Durby, RewardType::Gun, ItemsType::Rockets, 2},
        R{2, ModeType::Durby, RewardType::Items, ItemsType::Shields, 3},
    };
    Image* fill = hud->gunRewardForeground.get();
    Text* amount = hud->rewardValTextRef.get();
    struct Step { int gun; const char* text; float fill; int owned; };
    // Six parts make a gun and the row gives two at a time, so the bar fills by 2/6, 4/6 and 6/6.
    // The third serving unlocks gun 0, and the fourth starts gun 1 at 2/6 again.
    for (Step s : {Step{0, "2X", 2 / 6.f, 0}, Step{0, "4X", 4 / 6.f, 0}, Step{0, "6X", 1.f, 1}, Step{1, "2X", 2 / 6.f, 0}}) {
        // The button closes the panel from the previous pass, so seeing it open afterwards proves
        // that this check opened it.
        hud->RewardPanelYessButton();
        EXPECT_TRUE(hud->RewardAssignmentCheck());
        EXPECT_TRUE(shown("Canvas/RewardPanel"));
        EXPECT_EQ(amount->text, s.text);
        EXPECT_FLOAT_EQ(fill->fillAmount, s.fill);
        EXPECT_EQ(hud->rewardImageRef->sprite, hud->totalGunSprites[s.gun]);
        // The key joins the gun index and the selected vehicle, so gun 0 on vehicle 4 is
        // UnlockGun04.
        EXPECT_EQ(Prefs::getInt("UnlockGun" + std::to_string(s.gun) + "4"), s.owned) << s.text;
    }
    // Four rows name rockets as a servable item or carry it as a filler value, and none of them
    // may pay any out.
    EXPECT_EQ(Prefs::getInt("Rockets"), 0);

    // Owning every gun, the gun row cannot be served and the shield row is used.
    Prefs::setInt("UnlockGun14", 1);
    // Gun 0 was earned above and gun 1 has just been set as owned, so this leaves no gun for the
    // parts to go to.
    Prefs::setInt("UnlockGun24", 1);
    EXPECT_TRUE(hud->RewardAssignmentCheck());
    EXPECT_EQ(Prefs::getInt("Shields"), 3);
    EXPECT_EQ(amount->text, "3");
    EXPECT_FALSE(shown("Canvas/RewardPanel/GunPartsBar"));
    EXPECT_FLOAT_EQ(hud->rewardImageRef->transform().localScale().x, 0.7f);

    // With the shield row gone, no row can be served, so the check must return false and leave the
    // panel closed.
    hud->rewardAssignments.pop_back();
    hud->RewardPanelYessButton();
    EXPECT_FALSE(hud->RewardAssignmentCheck());
    EXPECT_FALSE(shown("Canvas/RewardPanel"));
}

TEST_F(LevelCompletionTest, SavedValuesAtTheEndsOfTheRangeSaturate) {
    // This is the largest 32-bit int. The smallest is written as -kMax - 1, because the literal
    // 2147483648 does not fit in an int.
    constexpr int kMax = 2147483647;
    using R = RewardAssignment;
    struct Case {
        const char* what;
        int mode;
        std::vector<std::pair<std::string, int>> saved;
        std::vector<R> rows;
        int pickUps; // rockets picked up during the match
        std::vector<std::pair<std::string, int>> want;
    };
    // A plain addition would overflow in several rows: kMax - 50 plus a 100-coin win passes the
    // top by 50 and has to stop at kMax. At the bottom the same 100 fits and is added normally.
    // Negative stock is saved back as zero, and progress already beyond the list is not pulled
    // down to its cap.
    const Case cases[] = {
        {"coins near the top", 0, {{"Coins", kMax - 50}}, {}, 0, {{"Coins", kMax}, {"LevelLockFormMode1", 1}}},
        {"VS coins near the top", 3, {{"Coins", kMax - 1}}, {}, 0, {{"Coins", kMax}, {"LevelLockFormMode3", 1}}},
        {"coins at the bottom", 1, {{"Coins", -kMax - 1}}, {}, 0, {{"Coins", -kMax - 1 + 100}}},
        {"rocket stock at the top", 0, {{"Rockets", kMax}}, {}, 5, {{"Rockets", kMax}}},
        {"rocket reward on a full stock", 0, {{"Rockets", kMax - 1}},
         {R{0, ModeType::Durby, RewardType::Items, ItemsType::Rockets, 9}}, 0, {{"Rockets", kMax}}},
        {"shield reward on a full stock", 1, {{"Shields", kMax}},
         {R{0, ModeType::Shooting, RewardType::Items, ItemsType::Shields, 3}}, 0, {{"Shields", kMax}}},
        {"negative stock is none", 0, {{"Rockets", -2}, {"Shields", -2147483647 - 1}}, {}, 0, {{"Rockets", 0}, {"Shields", 0}}},
        {"gun parts at the top", 0, {{"UnlockGun00GunValue", kMax - 1}},
         {R{0, ModeType::Durby, RewardType::Gun, ItemsType::Rockets, 2}}, 0,
         {{"UnlockGun00GunValue", kMax}, {"UnlockGun00", 1}}},
        {"progress beyond the list is kept", 0, {{"LevelLockFormMode1", kMax}}, {}, 0, {{"LevelLockFormMode1", kMax}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Prefs::resetForTests();
        // These are stored before build, so the HUD starts the match with the extreme stock
        // already in place.
        for (const auto& [k, v] : c.saved) Prefs::setInt(k, v);
        build(c.mode, 0);
        hud->rewardAssignments = c.rows;
        if (c.pickUps) hud->AddRocket(c.pickUps);
        // The VS payout comes from the match score, which this call fills in, so it has to run
        // before the win.
        if (c.mode == 3) hud->MatchTimeOver(); // the VS score: 300 + 100 per team-mate
        win();
        for (const auto& [k, v] : c.want) EXPECT_EQ(Prefs::getInt(k), v) << k;
        // A value pinned at the limit still has to count as a completed save.
        EXPECT_TRUE(hud->outcome.saved);
    }
}

TEST_F(LevelCompletionTest, ARocketRewardSurvivesRestart) {
    Prefs::setInt("Rockets", 1);
    build(0, 0);
    hud->rewardAssignments = {RewardAssignment{0, ModeType::Durby, RewardType::Items, ItemsType::Rockets, 2}};
    win();
    EXPECT_TRUE(hud->rewardAvail);
    // The stock is 1 + 2 = 3. Restart must not write back the stock the match began with, which
    // would lose the reward.
    EXPECT_EQ(Prefs::getInt("Rockets"), 3);
    EXPECT_TRUE(at("Canvas/CompleteDerbyPanel/RestartButton")->getComponent<Button>()->press());
    EXPECT_EQ(Prefs::getInt("Rockets"), 3);
}

TEST_F(LevelCompletionTest, RewardRowsCarriedByTheLevelObjectAreServed) {
    build(1, 0);
    // This second build adds to the running scene, so the HUD finds the level object's rows
    // although its own list was never set here. The Derby row is passed over because the match is
    // Shooting.
    rt->build([] {
        GameObject::create("Level").addComponent<LevelRewards>().rewardAssignments = {
            RewardAssignment{0, ModeType::Durby, RewardType::Items, ItemsType::Rockets, 9},
            RewardAssignment{0, ModeType::Shooting, RewardType::Items, ItemsType::Shields, 2},
        };
    });
    EXPECT_TRUE(hud->RewardAssignmentCheck());
    EXPECT_EQ(Prefs::getInt("Shields"), 2);
    EXPECT_EQ(Prefs::getInt("Rockets"), 0);
}

TEST_F(LevelCompletionTest, FinalSceneShowsOnlyTheSelectedVehicle) {
    struct Case { int bus; std::vector<bool> shown; };
    // Vehicle 7 lies outside the list of three, and then no car is shown instead of an index
    // running past the end.
    for (const Case& c : {Case{1, {false, true, false}}, Case{7, {false, false, false}}}) {
        rt.reset();
        rt = std::make_unique<Runtime>();
        Prefs::setInt("SelectedBus", c.bus);
        std::vector<GameObject*> cars;
        rt->build([&] {
            auto& scene = GameObject::create("FinalCutScene").addComponent<FinalScene>();
            for (int i = 0; i < 3; ++i) {
                cars.push_back(&GameObject::create("Car" + std::to_string(i)));
                scene.playerCars.push_back(cars.back());
            }
        });
        rt->runFrames(1);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(cars[i]->activeSelf(), c.shown[i]) << c.bus << " car " << i;
    }
}

TEST_F(LevelCompletionTest, VsCountUpStepsByFiveFromThreeAndPassesTheScore) {
    build(3, 0);
    hud->state.VSModeScore = 300;
    CounterScript* counter = at("Canvas/CompleteVSPanel")->getComponent<CounterScript>();
    // The start point is set before the panel is activated, since activation begins the count.
    counter->startPoint = 3;
    at("Canvas/CompleteVSPanel")->setActive(true);
    Text* coins = rt->find("Canvas/CompleteVSPanel/CoinText")->getComponent<Text>();
    std::vector<std::string> shownValues;
    // The frame limit keeps a counter that never stops from hanging the test. The assertion after
    // the loop then reports it.
    for (int i = 0; i < 400 && !counter->stop; ++i) {
        rt->runFrames(1);
        // Only changes are kept, because the text can stay the same over several frames and the
        // check below needs the last two distinct values.
        if (shownValues.empty() || shownValues.back() != coins->text) shownValues.push_back(coins->text);
    }
    ASSERT_TRUE(counter->stop);
    ASSERT_GE(shownValues.size(), 2u);
    // Counting from 3 in fives, 59 steps give 298, still below 300, and the 60th gives 303. The
    // count ends on the first value that reaches the score and is not trimmed back to it.
    EXPECT_EQ(shownValues[shownValues.size() - 2], "298");
    EXPECT_EQ(shownValues.back(), "303");
    // The game is frozen with a tiny scale instead of zero.
    EXPECT_FLOAT_EQ(Time::timeScale(), 0.0000000001f);
}

TEST_F(LevelCompletionTest, DerbyCountUpFreezesTheGameOnlyWithoutAReward) {
    for (bool reward : {false, true}) {
        build(0, 0);
        // The flag is set before the panel opens, because the counter reads it to decide whether
        // to freeze the game.
        hud->rewardAvail = reward;
        GameObject* panel = at("Canvas/CompleteDerbyPanel");
        panel->setActive(true);
        CounterScript* counter = panel->getComponent<CounterScript>();
        for (int i = 0; i < 400 && !counter->stop; ++i) rt->runFrames(1);
        ASSERT_TRUE(counter->stop);
        EXPECT_EQ(counter->coinCount, 100);
        // The pass without a reward runs first and leaves time nearly stopped, so the second pass
        // also proves that the freeze does not carry over into a new match.
        EXPECT_FLOAT_EQ(Time::timeScale(), reward ? 1.0f : 0.0000000001f) << reward;
    }
}

} // namespace
