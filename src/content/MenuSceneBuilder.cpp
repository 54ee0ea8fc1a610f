#include "content/MenuSceneBuilder.h"

#include <memory>
#include <string>

#include "content/CanvasElements.h"
#include "content/ContentLibrary.h"
#include "content/GarageBuilder.h"
#include "content/LevelSelectionBuilder.h"
#include "content/MenuIntroBuilder.h"
#include "content/SettingsPanelBuilder.h"
#include "content/TutorialBuilder.h"
#include "engine/anim/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/ClipSynth.h"
#include "engine/core/Engine.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/promo/PromoSettings.h"
#include "game/promo/VelmiraManager.h"
#include "game/promo/jsonParsing.h"
#include "game/menu/CarMovingScript.h"
#include "game/menu/MainMenuScript.h"
#include "game/menu/MenuOperations.h"
#include "game/menu/Tutorial.h"
#include "game/state/Constant.h"
#include "game/state/MainMenuHandler.h"
#include "game/state/Tags.h"

using namespace engine;
using Op = MenuOperations;

namespace {

const Color kPanel(0.05f, 0.06f, 0.09f, 0.9f);
const Color kButton(0.88f, 0.89f, 0.92f, 1);
const Color kPlay(0.96f, 0.56f, 0.14f, 1);
const Color kBack(0.7f, 0.72f, 0.76f, 1);
const Color kInk(0.1f, 0.1f, 0.12f, 1);
const Color kTitle(1, 0.62f, 0.18f, 1);

// A full-window element (backgrounds and screens), whatever the window's shape.
GameObject& screen(const std::string& name, GameObject& parent, Color fill, bool active = false) {
    GameObject& o = GameObject::create(name, &parent.transform());
    auto& r = o.addComponent<RectTransform>();
    r.anchorMin = {0, 0};
    r.anchorMax = {1, 1};
    r.sizeDelta = {0, 0};
    if (fill.a > 0) o.addComponent<Image>().color = fill;
    if (!active) o.setActive(false);
    return o;
}

Text& text(const std::string& name, GameObject& parent, float x, float y, const std::string& words, float size,
           float w = 900, Color color = Color::white()) {
    Text& t = CanvasElements::text(name, parent, x, y, words, size, w, size * 1.6f);
    t.color = color;
    return t;
}

// A button whose press calls the menu's operations by name, as the scene binds them; its
// words are a child text, so the object's name never shows.
Button& button(const std::string& name, const std::string& words, GameObject& parent, float x, float y, float w,
               float h, MainMenuScript& menu, std::vector<std::pair<std::string, Args>> calls, Color fill = kButton,
               float size = 26) {
    GameObject& o = CanvasElements::rect(name, parent, x, y, w, h);
    o.addComponent<Image>().color = fill;
    auto& b = o.addComponent<Button>();
    Ref<MainMenuScript> target(menu);
    b.addListener([target, calls] {
        for (const auto& [op, args] : calls)
            if (MainMenuScript* m = target.get()) m->callOperation(op, args);
    });
    Text& label = CanvasElements::text("Label", o, 0, 0, words, size, w, h);
    label.color = kInk;
    return b;
}

Button& button(const std::string& name, const std::string& words, GameObject& parent, float x, float y, float w,
               float h, MainMenuScript& menu, const std::string& op, Color fill = kButton, float size = 26) {
    return button(name, words, parent, x, y, w, h, menu, {{op, {}}}, fill, size);
}

// Every screen's way back: bottom left, pressed by Esc as well.
Button& backButton(GameObject& parent, MainMenuScript& menu, const std::string& op = Op::OnBackPressed) {
    Button& b = button("BackButton", "Back", parent, -380, -300, 160, 60, menu, op, kBack);
    b.cancel = true;
    return b;
}

// A screen another builder makes, when that builder has none to give: a titled screen with
// its way back, so the menu's flow still runs through it.
GameObject& placeholder(const std::string& name, const std::string& title, GameObject& canvas, MainMenuScript& menu,
                        const std::string& backOp = Op::OnBackPressed) {
    GameObject& p = screen(name, canvas, kPanel);
    text("Title", p, 0, 270, title, 44);
    backButton(p, menu, backOp);
    return p;
}

// The title screen's entrance when the intro's cars have met, on real time so it runs whatever
// the time scale. The screen is whole and pressable from the first frame (the intro shows
// through its backdrop), so the entrance only makes the name pop: shrinking the screen or
// fading its words from nothing would make it blink under the player's pointer.
void titleEntrance(GameObject& title) {
    auto clip = std::make_shared<AnimationClip>("TitleIn", 0.8f, false);
    clip->track("Title", AnimatedProperty::Scale)
        .key(0, {1, 1, 1, 0}, KeyCurve::Ease)
        .key(0.3f, {1.12f, 1.12f, 1, 0}, KeyCurve::Ease)
        .key(0.8f, {1, 1, 1, 0});
    auto& animator = title.addComponent<Animator>();
    animator.updateMode = AnimatorUpdateMode::UnscaledTime;
    animator.addState("TitleIn", clip);
    animator.defaultState = "TitleIn";
    animator.setEnabled(false);
}

VelmiraManager& buildTitle(GameObject& canvas, MainMenuScript& menu) {
    GameObject& title = screen("TitlePanel", canvas, Color::clear(), true);
    menu.mianMenu = &title;
    VelmiraManager* houseAd = nullptr;
    // The cross-promotion icon and house ad, found by the handler by type name.
    {
        const PromoSettings& promo = PromoSettings::current();
        GameObject& feeds = GameObject::create("CrossPromotion");
        auto& icons = feeds.addComponent<jsonParsing>();
        // Lower right of the title, hidden until there is a picture; a press opens the game on show.
        GameObject& view = CanvasElements::rect("PromoIcon", title, 500, -115, 160, 160);
        icons.iconView = &CanvasElements::rect("Picture", view, 0, 0, 160, 160).addComponent<Image>();
        Ref<jsonParsing> feed(icons);
        Button& press = view.addComponent<Button>();
        icons.iconPanel = &press;
        press.addListener([feed] {
            if (jsonParsing* f = feed.get()) f->ShowGame();
        });
        view.setActive(false);
        icons.ServerUrlForLinks = promo.iconLinksUrl;
        icons.GameImagesURLs = promo.iconImageUrls;
        auto& house = feeds.addComponent<VelmiraManager>();
        house.serverlink = promo.houseAdFeedUrl;
        house.firstGameImage = promo.houseAdImage1Url;
        house.secondGameImage = promo.houseAdImage2Url;
        house.ownStoreId = promo.ownStoreId;
        houseAd = &house;
    }
    title.addComponent<MainMenuHandler>();
    screen("Backdrop", title, Color(0.02f, 0.03f, 0.06f, 0.45f), true);
    const Color subtitle(0.92f, 0.92f, 0.95f, 1);
    text("Title", title, 0, 235, "DEMOLITION DERBY", 64, 1000, kTitle);
    text("Subtitle", title, 0, 172, "Ram them, wreck them, be the last one driving", 24, 900, subtitle);
    button("PlayButton", "Play", title, 0, 50, 320, 96, menu, Op::Play, kPlay, 40);
    button("SettingsButton", "Settings", title, -165, -70, 300, 64, menu, Op::SettingPanelon);
    // Esc on the title asks whether to quit.
    button("ExitButton", "Exit", title, 165, -70, 300, 64, menu, Op::Exitpanelon).cancel = true;
    button("RateUsButton", "Rate us", title, -165, -160, 300, 64, menu, Op::RateUs);
    button("MoreGamesButton", "More games", title, 165, -160, 300, 64, menu, Op::MoregamesPressed);
    // The two faces of the music switch; the one of the saved state shows.
    const bool off = Constant::GetMusicStatus();
    Button& on = button("MusicOnButton", "Music: On", title, 375, 305, 190, 56, menu, Op::OnMusicPressed, kButton, 22);
    Button& muted = button("MusicOffButton", "Music: Off", title, 375, 305, 190, 56, menu, Op::OnMusicPressed, kBack, 22);
    on.gameObject().setActive(!off);
    muted.gameObject().setActive(off);
    menu.MusicON = &on.gameObject();
    menu.MusicOFF = &muted.gameObject();
    // Top left is kept for the coins display.
    CanvasElements::rect("CoinsSpot", title, -375, 305, 190, 56);
    titleEntrance(title);
    return *houseAd;
}

void buildModes(GameObject& canvas, MainMenuScript& menu) {
    GameObject& modes = screen("ModeSelectionPanel", canvas, kPanel);
    menu.ModeSelectionMain = &modes;
    text("Title", modes, 0, 270, "Choose a mode", 48);
    struct Mode {
        const char* object;
        const char* words;
        const char* about;
        ModeButtonInfo MainMenuScript::*info;
        const std::string* then; // the scene's own step after the mode is stored
    };
    const Mode list[] = {
        {"DerbyButton", "Derby", "Wreck them all", &MainMenuScript::DeathModeButton, &Op::OpenGarage},
        {"ShootingButton", "Shooting", "Guns blazing", &MainMenuScript::SurvivalModeButton, &Op::OpenGarage},
        {"FlagButton", "Flag", "Grab the flags", &MainMenuScript::FlagModeButton, &Op::HideHints},
        {"VSButton", "VS", "Team battle", &MainMenuScript::VSModeButton, &Op::OpenVsModePanel},
    };
    for (int m = 0; m < 4; ++m) {
        const Mode& mode = list[m];
        std::vector<std::pair<std::string, Args>> calls{{Op::ModeSelection, {m}}};
        if (mode.then) calls.push_back({*mode.then, {}});
        Button& b = button(mode.object, mode.words, modes, -330 + 220.0f * m, 40, 200, 220, menu, calls, kButton, 36);
        GameObject& o = b.gameObject();
        // The words sit in the upper part, a line about the mode below them.
        o.getComponentInChildren<Text>(true)->gameObject().getComponent<RectTransform>()->anchoredPosition = {0, 40};
        text("About", o, 0, -30, mode.about, 20, 190, kInk);
        Text& lock = text("LockText", o, 0, -80, "Locked", 20, 190, Color(0.6f, 0.1f, 0.1f, 1));
        (menu.*mode.info).buttonRefrence = &b;
        (menu.*mode.info).buttonText = &lock;
    }
    backButton(modes, menu);
}

// The players and time rows of a Flag or VS set-up panel.
GameObject& setupPanel(const std::string& name, const std::string& title, const std::string& about,
                       const std::string& players, GameObject& canvas, MainMenuScript& menu, Ref<Text>& playersText,
                       Ref<Text>& timeText) {
    GameObject& p = screen(name, canvas, Color(0.05f, 0.06f, 0.09f, 1));
    text("Title", p, 0, 270, title, 48);
    text("About", p, 0, 210, about, 24);
    text("PlayersLabel", p, -250, 80, "Players", 30, 220);
    button("PlayersMinusButton", "-", p, -40, 80, 80, 70, menu, Op::ModePlayerDecrement, kButton, 40);
    playersText = &text("PlayersText", p, 110, 80, players, 36, 200);
    button("PlayersPlusButton", "+", p, 260, 80, 80, 70, menu, Op::ModePlayerIncrement, kButton, 40);
    text("TimeLabel", p, -250, -30, "Match time", 30, 220);
    button("TimeMinusButton", "-", p, -40, -30, 80, 70, menu, Op::ModeMatchTimeDecrement, kButton, 40);
    timeText = &text("TimeText", p, 110, -30, MainMenuScript::matchTimeText(180), 36, 200);
    button("TimePlusButton", "+", p, 260, -30, 80, 70, menu, Op::ModeMatchTimeIncrement, kButton, 40);
    button("NextButton", "Next", p, 380, -300, 160, 60, menu, Op::ModePanelNext, kPlay);
    backButton(p, menu);
    return p;
}

void buildArenas(GameObject& canvas, MainMenuScript& menu) {
    GameObject& p = screen("ArenaPanel", canvas, kPanel);
    menu.EnviorenmnetPanel = &p;
    text("Title", p, 0, 270, "Choose an arena", 48);
    const auto& arenas = ContentLibrary::current().arenas;
    for (int i = 0; i < 3; ++i) {
        const std::string name = i < static_cast<int>(arenas.size()) && !arenas[i].name.empty()
                                     ? arenas[i].name
                                     : "Arena " + std::to_string(i + 1);
        button("Arena" + std::to_string(i + 1) + "Button", name, p, -300 + 300.0f * i, 20, 260, 200, menu,
               {{Op::ModeEnvSelection, {i}}}, kButton, 30);
    }
    backButton(p, menu);
}

void buildExit(GameObject& canvas, MainMenuScript& menu) {
    GameObject& p = screen("ExitPanel", canvas, Color(0, 0, 0, 0.6f));
    menu.Exitpanel = &p;
    GameObject& box = CanvasElements::rect("Box", p, 0, 0, 560, 300);
    box.addComponent<Image>().color = Color(0.12f, 0.13f, 0.18f, 1);
    text("Question", box, 0, 60, "Quit the game?", 40, 520);
    button("YesButton", "Yes", box, -120, -70, 180, 64, menu, Op::Yes, kPlay);
    button("NoButton", "No", box, 120, -70, 180, 64, menu, Op::Exitpaneloff).cancel = true;
}

// The full-screen house ad over everything: the promoted game's picture, a button to open
// it and a Close button (also Esc). Hidden until the house ad has its picture.
void buildHouseAd(GameObject& canvas, VelmiraManager& house) {
    GameObject& p = screen("HouseAdPanel", canvas, Color(0, 0, 0, 0.75f));
    GameObject& box = CanvasElements::rect("Box", p, 0, 0, 860, 600);
    box.addComponent<Image>().color = Color(0.12f, 0.13f, 0.18f, 1);
    house.pictureView = &CanvasElements::rect("Picture", box, 0, 40, 800, 450).addComponent<Image>();
    Ref<VelmiraManager> ad(house);
    auto press = [&box](const std::string& name, const std::string& words, float x, Color fill) -> Button& {
        GameObject& o = CanvasElements::rect(name, box, x, -240, 260, 70);
        o.addComponent<Image>().color = fill;
        Text& label = CanvasElements::text("Label", o, 0, 0, words, 28, 260, 70);
        label.color = kInk;
        return o.addComponent<Button>();
    };
    press("PlayButton", "Play it", -150, kPlay).addListener([ad] {
        if (VelmiraManager* v = ad.get()) v->GoToPlayStore();
    });
    Button& close = press("CloseButton", "Close", 150, kBack);
    close.cancel = true;
    close.addListener([ad] {
        if (VelmiraManager* v = ad.get()) v->CloseVelmira();
    });
    house.panel = &p;
}

} // namespace

void MenuSceneBuilder::build() {
    GameObject& canvas = GameObject::create("Canvas");
    canvas.setTag(Tags::Menu);
    auto& full = canvas.addComponent<RectTransform>();
    full.anchorMin = {0, 0};
    full.anchorMax = {1, 1};
    full.sizeDelta = {0, 0};
    MenuScene scene;
    scene.canvas = &canvas;
    MainMenuScript& menu = canvas.addComponent<MainMenuScript>();
    scene.menu = &menu;
    scene.tutorial = &GameObject::create("Tutorial").addComponent<Tutorial>();
    menu.tutorial = scene.tutorial;

    // The title first: its animator is the first under the "Menu" canvas, the one the intro
    // starts when its cars have met.
    VelmiraManager& houseAd = buildTitle(canvas, menu);
    const MenuIntroBuilder::Parts intro = MenuIntroBuilder::build(scene);
    if (!intro.camera) menu.mianMenu->getComponent<Animator>()->setEnabled(true);

    buildModes(canvas, menu);
    menu.FlagModePanel = &setupPanel("FlagModePanel", "Flag match", "Collect the most flags before the time is up",
                                     "3", canvas, menu, menu.textModePlayerFlag, menu.textModeTimeFlag);
    menu.VsModePanel = &setupPanel("VsModePanel", "Team match", "You and your team-mates against theirs", "3 VS 3",
                                   canvas, menu, menu.textModePlayerVS, menu.textModeTimeVS);
    buildArenas(canvas, menu);

    GameObject* levels = LevelSelectionBuilder::build(scene);
    menu.levelSelection = levels ? levels : &placeholder("LevelSelectionPanel", "Choose a level", canvas, menu);
    const GarageBuilder::Parts garage = GarageBuilder::build(scene);
    menu.vehicleSelectionUi = garage.panel ? garage.panel : &placeholder("GaragePanel", "Garage", canvas, menu);
    menu.carMovingScript = garage.garage;
    GameObject* settings = SettingsPanelBuilder::build(scene);
    menu.settingPanel = settings ? settings : &placeholder("SettingsPanel", "Settings", canvas, menu, Op::SettingPaneloff);

    buildExit(canvas, menu);
    buildHouseAd(canvas, houseAd);
    GameObject& loading = screen("LoadingPanel", canvas, Color(0, 0, 0, 0.92f));
    text("Text", loading, 0, 0, "Loading...", 48);
    text("Hint", loading, 0, -70, "Get ready to ram", 24);
    menu.loadingPanal = &loading;

    TutorialBuilder::buildMenuWindows(*scene.tutorial);

    // Menu music, unless the player switched it off ("MenuMusic" = 1).
    GameObject& musicObject = GameObject::create("MenuMusic");
    auto& music = musicObject.addComponent<AudioSource>();
    music.clip = ClipSynth::arpeggio("menu-music", {220.0f, 277.2f, 329.6f, 440.0f, 329.6f, 277.2f}, 0.28f);
    music.loop = true;
    music.volume = 0.35f;
    music.music = true; // follows the music volume, not the effects
    music.playOnAwake = !Constant::GetMusicStatus();
    menu.MenuMusic = &musicObject;
}
