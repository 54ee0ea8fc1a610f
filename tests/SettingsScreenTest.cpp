// The settings screen in the menu of a real application on a temporary data folder: each
// control's limits, what lands in settings-user.json and bindings.json, rebinding by key
// (Enter that asked is not the new key, a bad name is refused, Esc keeps the old one), and
// files the player cannot have overwritten.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "app/Application.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "engine/input/InputBindings.h"
#include "engine/platform/UserSettings.h"
#include "engine/store/Prefs.h"
#include "engine/ui/Button.h"
#include "engine/ui/FocusNavigator.h"
#include "engine/ui/Text.h"
#include "game/menu/KeyRebinding.h"
#include "game/menu/SettingsScreen.h"
#include "game/state/Constant.h"
#include "support/TempDir.h"

using namespace engine;
using nlohmann::json;

namespace {

// The tests run the settings screen inside a complete Application and judge it by what a player
// would meet: the words on its labels, the JSON files on disk and the values the game reads. A
// fixture test first writes the files it wants, then calls start(), which initialises the
// application on that folder and loads the menu, and only then calls the screen's handlers or
// sends keys. Input and the current bindings are shared by the whole process, so the fixture
// resets them around each test. The step rules are tested apart, as static functions that need no
// application.
std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

class SettingsScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A key still held or a binding changed by an earlier test would otherwise become this
        // test's starting point.
        Input::reset();
        InputBindings::current() = InputBindings::defaults();
        // Output streams do not create folders, so this one has to exist before write() can put a
        // file in it.
        std::filesystem::create_directories(data());
    }
    void TearDown() override {
        // Reset on the way out as well, for tests outside this fixture that run later in the same
        // process.
        Input::reset();
        InputBindings::current() = InputBindings::defaults();
    }
    std::string data() const { return tmp.file("data"); }
    std::string file(const std::string& name) const { return data() + "/" + name; }
    // The temporary stream is closed at the end of the statement, so the text is on disk when
    // write() returns.
    void write(const std::string& name, const std::string& text) const { std::ofstream(file(name)) << text; }

    // Starts the game on the data folder as it is now, in the menu with the screen shown.
    void start() {
        AppOptions o;
        o.dataDir = data();
        o.logToStderr = false;
        std::string error;
        ASSERT_TRUE(app.init(o, &error)) << error;
        rt().loadSceneNow("MainMenu");
        rt().runFrames(2);
        screen = rt().findObjectOfType<SettingsScreen>(true);
        keys = rt().findObjectOfType<KeyRebinding>(true);
        nav = rt().findObjectOfType<FocusNavigator>();
        ASSERT_TRUE(screen && keys && nav);
        screen->Show();
        rt().runFrames(1);
    }
    Runtime& rt() { return app.runtime(); }
    // Holds the key for one frame and lets go for another, so each call is a complete press and
    // the same key can be sent again. The game therefore moves on two frames per call.
    void key(const char* name) {
        Input::setKeyForTests(name, true);
        rt().runFrames(1);
        Input::setKeyForTests(name, false);
        rt().runFrames(1);
    }
    // Parses the file anew on each call, so a json kept from an earlier call does not show later
    // saves. A missing or malformed file makes the parse throw, which fails the test.
    json saved() { return json::parse(readText(file("settings-user.json"))); }
    std::string field(Component& c, const std::string& name) {
        Value v;
        EXPECT_TRUE(c.readField(name, v)) << name;
        return v.asString();
    }
    // A missing object or Text gives a sentence naming the path instead of a null access, so the
    // comparison that follows fails with the path in its message.
    std::string text(const char* path) {
        GameObject* o = rt().find(path, true);
        auto* t = o ? o->getComponent<Text>() : nullptr;
        return t ? t->text : "(no text at " + std::string(path) + ")";
    }

    // Members are destroyed in reverse order of declaration, so this has to stay above app.
    support::TempDir tmp; // outlives the app
    Application app;
    // These three are null until start() has found them in the loaded scene; the fixture does not
    // own them.
    SettingsScreen* screen = nullptr;
    KeyRebinding* keys = nullptr;
    FocusNavigator* nav = nullptr;
};

} // namespace

TEST(SettingsSteps, VolumesStepByTenAndSizesWalkTheListStoppingAtTheEnds) {
    // Steps go to the next whole tenth in the direction asked: 0.85 gives 0.9 going up and 0.8
    // going down, not 0.95 and 0.75. A value out of range counts from the nearer end, so 1.7 down
    // is 0.9 and -2.0 up is 0.1.
    struct Case {
        float from;
        int steps;
        float want;
    } volumes[] = {{0.8f, 1, 0.9f}, {1.0f, 1, 1.0f}, {0.0f, -1, 0.0f}, {0.85f, 1, 0.9f}, {0.85f, -1, 0.8f},
                   {0.1f, -1, 0.0f}, {1.7f, -1, 0.9f}, {-2.0f, 1, 0.1f}};
    for (const Case& c : volumes) EXPECT_NEAR(SettingsScreen::stepVolume(c.from, c.steps), c.want, 1e-5) << c.from << " " << c.steps;
    // A size that is not in the list goes to its neighbour on the side asked: 1024 x 768 becomes
    // 1280 x 720 going up and 800 x 600 going down. A size beyond an end stays as it is when
    // stepped further out, so 3840 x 2160 is not shrunk by a step up, while a step down brings it
    // to 1920 x 1080.
    struct Size {
        int w, h, steps, wantW, wantH;
    } sizes[] = {{1280, 720, 1, 1600, 900},  {1920, 1080, 1, 1920, 1080}, {800, 600, -1, 800, 600},
                 {1024, 768, 1, 1280, 720},  {1024, 768, -1, 800, 600},   {3840, 2160, 1, 3840, 2160},
                 {640, 480, -1, 640, 480},   {3840, 2160, -1, 1920, 1080}};
    for (const Size& s : sizes) {
        // stepSize changes its arguments in place; the copies leave the case intact for the
        // failure message.
        int w = s.w, h = s.h;
        SettingsScreen::stepSize(w, h, s.steps);
        EXPECT_EQ(w, s.wantW) << s.w << "x" << s.h << " " << s.steps;
        EXPECT_EQ(h, s.wantH) << s.w << "x" << s.h << " " << s.steps;
    }
}

TEST_F(SettingsScreenTest, EachControlStopsAtItsLimitsAndShowsWords) {
    start();
    // With no settings file this holds the defaults the wanted words are counted from: music
    // starts at 80 %, so one step up shows 90 %, and effects at 100 %, so three steps down show 70
    // %.
    const UserSettings::Values start = UserSettings::values();
    using Op = void (SettingsScreen::*)();
    // Limit cases press more often than the way to the end needs, so that stopping there is tested
    // too: master reaches 0 % after ten steps down and gets twelve.
    struct Case {
        const char* label;
        Op op;
        int times;
        const char* valuePath;
        const char* wantWords;
    } cases[] = {
        {"master up from 100 %", &SettingsScreen::MasterUp, 3, "Canvas/SettingsPanel/MasterRow/Value", "100 %"},
        {"master down to nothing", &SettingsScreen::MasterDown, 12, "Canvas/SettingsPanel/MasterRow/Value", "0 %"},
        {"music up", &SettingsScreen::MusicUp, 1, "Canvas/SettingsPanel/MusicRow/Value", "90 %"},
        {"effects down", &SettingsScreen::EffectsDown, 3, "Canvas/SettingsPanel/EffectsRow/Value", "70 %"},
        {"quality up to the top", &SettingsScreen::QualityUp, 5, "Canvas/SettingsPanel/QualityRow/Value", "Ultra"},
        {"quality down to the bottom", &SettingsScreen::QualityDown, 5, "Canvas/SettingsPanel/QualityRow/Value", "Low"},
        {"quality one down", &SettingsScreen::QualityDown, 1, "Canvas/SettingsPanel/QualityRow/Value", "Medium"},
        {"size up to the largest", &SettingsScreen::WindowSizeNext, 6, "Canvas/SettingsPanel/WindowRow/Value", "1920 x 1080"},
        {"size down to the smallest", &SettingsScreen::WindowSizePrevious, 6, "Canvas/SettingsPanel/WindowRow/Value", "800 x 600"},
        {"full screen on", &SettingsScreen::FullscreenToggle, 1, "Canvas/SettingsPanel/FullscreenRow/ToggleButton/Label", "On"},
        {"full screen on and off", &SettingsScreen::FullscreenToggle, 2, "Canvas/SettingsPanel/FullscreenRow/ToggleButton/Label", "Off"},
        {"touch: always", &SettingsScreen::TouchControlsNext, 1, "Canvas/SettingsPanel/TouchRow/ToggleButton/Label", "Always"},
        {"touch: never", &SettingsScreen::TouchControlsNext, 2, "Canvas/SettingsPanel/TouchRow/ToggleButton/Label", "Never"},
        {"touch: round to auto", &SettingsScreen::TouchControlsNext, 3, "Canvas/SettingsPanel/TouchRow/ToggleButton/Label", "Auto"},
    };
    for (const Case& c : cases) {
        // Every case begins from the same values; otherwise "quality one down" would start at the
        // Low that the case before it left.
        UserSettings::values() = start;
        // The touch choice also lives in Constant, which restoring the values does not cover.
        Constant::touchControls = TouchDrivingControls::Show::OnFirstTouch;
        screen->refresh();
        SettingsScreen* s = screen; // a local: GCC's UBSan misreads this->screen->*op as a null access
        for (int i = 0; i < c.times; ++i) (s->*c.op)();
        EXPECT_EQ(text(c.valuePath), c.wantWords) << c.label;
    }
}

TEST_F(SettingsScreenTest, EachChangeIsSavedAtOnceKeepingFieldsThisVersionDoesNotKnow) {
    write("settings-user.json", R"({"width": 1600, "height": 900, "futureField": [1, 2]})");
    start();
    EXPECT_EQ(text("Canvas/SettingsPanel/WindowRow/Value"), "1600 x 900");
    screen->MasterDown();
    // No frame runs and no save is asked for between the click and this read, so the handler
    // itself must have written the file.
    json j = saved();
    EXPECT_NEAR(j["masterVolume"].get<double>(), 0.9, 1e-5);
    EXPECT_EQ(j["width"], 1600);
    EXPECT_EQ(j["futureField"], json::array({1, 2}));
    EXPECT_FALSE(j.contains("touchControls")) << "not chosen yet: settings.json still decides";
    screen->WindowSizeNext();
    screen->QualityUp();
    screen->TouchControlsNext();
    // One step each from the loaded state: 1600 x 900 to 1920 x 1080, quality 2 to 3, and touch
    // from unchosen to always.
    j = saved();
    EXPECT_EQ(j["width"], 1920);
    EXPECT_EQ(j["height"], 1080);
    EXPECT_EQ(j["quality"], 3);
    EXPECT_EQ(j["touchControls"], "always");
    EXPECT_EQ(Constant::touchControls, TouchDrivingControls::Show::Always) << "the next match shows them";
    EXPECT_EQ(app.settings().width, 1920) << "what the window saves when it closes";
    // Volumes reach the mixer at once, headless too.
    screen->MusicDown();
    screen->EffectsDown();
    auto* audio = rt().getSystem<AudioSystem>();
    ASSERT_TRUE(audio);
    // Master was lowered once near the top of the test, from 1.0 to 0.9; music has gone from 0.8
    // to 0.7 and effects from 1.0 to 0.9.
    EXPECT_NEAR(audio->masterVolume(), 0.9f, 1e-5);
    EXPECT_NEAR(audio->musicVolume(), 0.7f, 1e-5);
    EXPECT_NEAR(audio->effectsVolume(), 0.9f, 1e-5);
    // The tolerance is tight on purpose: 0.7f widened to double is about 0.7 - 1.2e-8 and would
    // fail, so the file must hold the decimal 0.7.
    EXPECT_NEAR(saved()["musicVolume"].get<double>(), 0.7, 1e-9) << "written as chosen";
    // The sound switch is the saved key the sound manager reads.
    screen->SoundToggle();
    // The stored number is inverted against the label: 1 means the sound is off, 0 that it is on.
    EXPECT_EQ(Prefs::getInt(Constant::Sound), 1);
    EXPECT_EQ(text("Canvas/SettingsPanel/SoundRow/ToggleButton/Label"), "Off");
    screen->SoundToggle();
    EXPECT_EQ(Prefs::getInt(Constant::Sound), 0);
}

TEST_F(SettingsScreenTest, ASettingsFileThatIsNotJsonIsNeverWrittenOver) {
    // The text breaks off inside the object, so there are no fields that a save could merge with.
    const std::string broken = "{\"width\": 1280, oops";
    write("settings-user.json", broken);
    start();
    screen->MasterDown();
    EXPECT_EQ(readText(file("settings-user.json")), broken);
    EXPECT_EQ(field(*screen, "master"), "90") << "the change still holds for this run";
    EXPECT_NE(field(*screen, "status").find("Not saved"), std::string::npos) << field(*screen, "status");
}

TEST_F(SettingsScreenTest, EnterOnChangeThenAKeyRebindsAndSavesBindingsKeepingTheRest) {
    write("bindings.json", R"({"actions": {"gas": {"keys": ["up", "w"], "axis": "righttrigger"},
                                            "shield": {"keys": ["x"], "buttons": ["b"]}}})");
    start();
    GameObject* change = rt().find("Canvas/SettingsPanel/Controls/GasRow/ChangeButton", true);
    ASSERT_TRUE(change);
    EXPECT_EQ(text("Canvas/SettingsPanel/Controls/GasRow/Keys"), "Up Arrow / W");
    EXPECT_EQ(text("Canvas/SettingsPanel/Controls/ShieldRow/Keys"), "X") << "the file's keys, not the defaults";
    // Goes the way a keyboard player does, focus and then Enter, because Enter is itself a key
    // that the wait could wrongly catch.
    nav->focus(change->getComponent<Button>());
    key("return");
    EXPECT_EQ(keys->waiting(), 0) << "Enter pressed Change and is not taken as the new key";
    EXPECT_EQ(text("Canvas/SettingsPanel/Controls/GasRow/Keys"), "Press a key...");
    key("i");
    // waiting() is the index of the row being rebound, 0 for gas, and -1 when no row is waiting.
    EXPECT_EQ(keys->waiting(), -1);
    json j = json::parse(readText(file("bindings.json")));
    // The new key replaces the whole list, so both "up" and "w" are gone.
    EXPECT_EQ(j["actions"]["gas"]["keys"], json::array({"i"}));
    EXPECT_EQ(j["actions"]["gas"]["axis"], "righttrigger") << "the pad's controls stay";
    EXPECT_EQ(j["actions"]["shield"]["keys"], json::array({"x"}));
    EXPECT_EQ(j["actions"]["shield"]["buttons"], json::array({"b"}));
    EXPECT_EQ(InputBindings::current().find("gas")->keys, std::vector<std::string>{"i"}) << "the next match drives with it";
    EXPECT_EQ(text("Canvas/SettingsPanel/Controls/GasRow/Keys"), "I");
    // The field keeps the raw key name that goes into the file, while the label shows its display
    // form.
    EXPECT_EQ(field(*keys, "file.gas"), "i");

    // A key another action had moves over, and the screen says so.
    keys->Change(1); // brake
    rt().runFrames(1);
    key("x");
    j = json::parse(readText(file("bindings.json")));
    EXPECT_EQ(j["actions"]["brake"]["keys"], json::array({"x"}));
    // x was the shield's only key, so its list is saved empty rather than left out.
    EXPECT_EQ(j["actions"]["shield"]["keys"], json::array());
    EXPECT_NE(field(*keys, "status").find("taken from Shield"), std::string::npos) << field(*keys, "status");
    // Steering left is the negative side of one action.
    keys->Change(2);
    rt().runFrames(1);
    key("j");
    j = json::parse(readText(file("bindings.json")));
    EXPECT_EQ(j["actions"]["steer"]["negativeKeys"], json::array({"j"}));
    // The file written at the start has no steer entry, so the right-hand keys come from the
    // defaults and are saved along with the change.
    EXPECT_EQ(j["actions"]["steer"]["keys"], json::array({"right", "d"}));
}

TEST_F(SettingsScreenTest, AnUnknownKeyNameIsRefusedAndTheWaitGoesOn) {
    start();
    keys->Change(0);
    rt().runFrames(1);
    // The test hook passes on whatever name it is given, so the refusal has to come from the
    // rebinding.
    key("not a key");
    EXPECT_EQ(keys->waiting(), 0);
    // The folder started without a bindings file, so its absence shows that the refused key caused
    // no save.
    EXPECT_FALSE(std::filesystem::exists(file("bindings.json")));
    EXPECT_NE(field(*keys, "status").find("can't be used"), std::string::npos);
    EXPECT_FALSE(keys->bind(0, "")) << "an empty name";
    // The wait has outlived both refusals: this key still lands on gas without another Change().
    key("k");
    EXPECT_EQ(keys->waiting(), -1);
    EXPECT_EQ(field(*keys, "file.gas"), "k");
}

TEST_F(SettingsScreenTest, EscKeepsTheOldKeyAndOnlyTheNextEscLeavesTheScreen) {
    start();
    GameObject& panel = screen->gameObject();
    keys->Change(0);
    rt().runFrames(1);
    key("escape");
    EXPECT_EQ(keys->waiting(), -1);
    EXPECT_FALSE(std::filesystem::exists(file("bindings.json")));
    // The bindings in use are unchanged too, not just the file.
    EXPECT_EQ(InputBindings::current().find("gas")->keys, (std::vector<std::string>{"up", "w"}));
    EXPECT_TRUE(panel.activeSelf()) << "that Esc was the rebinding's, not Back's";
    keys->Change(3);
    rt().runFrames(1);
    // key() only handles the keyboard, so the pad's press and release are spelled out.
    Input::setGamepadButtonForTests(GamepadButton::B, true);
    rt().runFrames(1);
    Input::setGamepadButtonForTests(GamepadButton::B, false);
    rt().runFrames(1);
    EXPECT_EQ(keys->waiting(), -1) << "the pad's B keeps it too";
    EXPECT_TRUE(panel.activeSelf());
    // Nothing is waiting any more, so the same key now reaches the screen and closes it.
    key("escape");
    EXPECT_FALSE(panel.activeSelf()) << "Back is the screen's cancel";
}

TEST_F(SettingsScreenTest, ABindingsFileThatCannotBeReadIsNotWrittenOver) {
    write("bindings.json", "not json at all");
    start();
    keys->Change(0);
    rt().runFrames(1);
    key("i");
    EXPECT_EQ(readText(file("bindings.json")), "not json at all");
    // The wait ends even though the key could not be saved; the status line tells the player why.
    EXPECT_EQ(keys->waiting(), -1);
    EXPECT_NE(field(*keys, "status").find("can't be read"), std::string::npos);
    // Resetting is a second way to write this file and must hold back just the same.
    keys->ResetToDefaults();
    EXPECT_EQ(readText(file("bindings.json")), "not json at all");
}

TEST_F(SettingsScreenTest, ResetToDefaultsWritesTheDefaults) {
    // The file starts with a changed key, so finding the defaults in it afterwards proves that it
    // was rewritten.
    write("bindings.json", R"({"actions": {"gas": {"keys": ["i"]}}})");
    start();
    keys->ResetToDefaults();
    std::string error;
    auto b = InputBindings::load(file("bindings.json"), error);
    ASSERT_TRUE(b) << error;
    EXPECT_EQ(*b, InputBindings::defaults());
    EXPECT_EQ(text("Canvas/SettingsPanel/Controls/GasRow/Keys"), "Up Arrow / W");
}
