/*
 * Builds the level selection panel and hands its parts to the LevelSelection component that runs
 * it. The content library's derby, shooting and VS lists set how many buttons buildGrid() makes,
 * and their objectives are copied in the same order, so one index names a level's button and its
 * text alike. Clicks go the other way, from a button's listener to a method of the screen. The
 * panel, the three grids and the loading cover are all built inactive, and nothing here opens
 * them.
 */
#include "content/LevelSelectionBuilder.h"

#include <memory>
#include <string>
#include <vector>

#include "content/CanvasElements.h"
#include "content/ContentLibrary.h"
#include "engine/anim/AnimationClip.h"
#include "engine/anim/Animator.h"
#include "engine/core/Engine.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/menu/LevelSelection.h"
#include "game/menu/MainMenuScript.h"

using namespace engine;

namespace {

// Canvas units. Everything sits within 480 of the centre, so a 4:3 window (960 units wide
// at the reference height) shows it all.
constexpr float kLevelSize = 110, kLevelStep = 125, kRowY = 95;
// Shared by each grid's Previous and Next buttons and the panel's page number. The buttons end at
// x = -200 and begin at 200, while the 300-wide number spans -150 to 150, so they never touch.
constexpr float kPageRowY = -45;

const Color kOpen{0.95f, 0.55f, 0.12f, 1};
const Color kInk{0.08f, 0.08f, 0.1f, 1};
// White, so the chosen level is never mistaken for the keyboard's (yellow) focus ring.
const Color kGlow{1.0f, 1.0f, 1.0f, 1};

GameObject& label(GameObject& parent, const std::string& text, float size, Color color = kInk) {
    Text& t = CanvasElements::text("Label", parent, 0, 0, text, size, 1, 1);
    auto* r = t.gameObject().getComponent<RectTransform>();
    // Anchors on the parent's corners with a zero sizeDelta stretch the text over the whole
    // parent, so the 1 x 1 size passed above has no effect.
    r->anchorMin = {0, 0};
    r->anchorMax = {1, 1};
    r->sizeDelta = {0, 0};
    t.color = color;
    return t.gameObject();
}

Button& button(GameObject& parent, const std::string& name, float x, float y, float w, float h,
               const std::string& words, float size, Color fill) {
    GameObject& o = CanvasElements::rect(name, parent, x, y, w, h);
    o.addComponent<Image>().color = fill;
    label(o, words, size);
    return o.addComponent<Button>();
}

// The selection highlight: the button pulses and a glowing frame shows round it.
std::shared_ptr<AnimationClip> selectedClip() {
    // One clip is shared by the level buttons. Its tracks find children by path, so these names
    // must match the ones levelButton() gives the frame and its bars.
    static auto clip = [] {
        auto c = std::make_shared<AnimationClip>("LevelSelected", 0.9f, true);
        // The first and last keys are equal, so the pulse repeats without a jump; at 0.45 s a
        // 110-unit button is 114.4 wide.
        c->track("", AnimatedProperty::Scale)
            .key(0, {1, 1, 1, 0}, KeyCurve::Ease)
            .key(0.45f, {1.04f, 1.04f, 1, 0}, KeyCurve::Ease)
            .key(0.9f, {1, 1, 1, 0});
        c->track("Highlight", AnimatedProperty::Active).key(0, 1.0f);
        for (const char* bar : {"Highlight/Top", "Highlight/Bottom", "Highlight/Left", "Highlight/Right"})
            c->track(bar, AnimatedProperty::Color)
                .key(0, {kGlow.r, kGlow.g, kGlow.b, 1}, KeyCurve::Ease)
                .key(0.45f, {kGlow.r, kGlow.g, kGlow.b, 0.6f}, KeyCurve::Ease)
                .key(0.9f, {kGlow.r, kGlow.g, kGlow.b, 1});
        return c;
    }();
    return clip;
}

std::shared_ptr<AnimationClip> idleClip() {
    // Puts back what Selected changes: without the scale key a button left in mid-pulse could stay
    // enlarged. The bars' colours need no reset, since the frame holding them is hidden.
    static auto clip = [] {
        auto c = std::make_shared<AnimationClip>("LevelIdle", AnimationClip::kMinLength, false);
        c->track("", AnimatedProperty::Scale).key(0, {1, 1, 1, 0});
        c->track("Highlight", AnimatedProperty::Active).key(0, 0.0f);
        return c;
    }();
    return clip;
}

// A padlock of plain shapes: a shackle over a body with a keyhole.
void padlock(GameObject& parent) {
    const Color metal{0.92f, 0.92f, 0.95f, 1};
    // Centred at -27 and 42 high, the lock covers y = -48 to -6. The level number's box covers -3
    // to 51, so both can be read on a locked button.
    GameObject& lock = CanvasElements::rect("Padlock", parent, 0, -27, 36, 42);
    CanvasElements::image("ShackleLeft", lock, -10, 11, 5, 18, metal);
    CanvasElements::image("ShackleRight", lock, 10, 11, 5, 18, metal);
    CanvasElements::image("ShackleTop", lock, 0, 19, 25, 5, metal);
    CanvasElements::image("Body", lock, 0, -7, 36, 26, metal);
    CanvasElements::image("Keyhole", lock, 0, -6, 5, 10, kInk);
}

// One level: child 0 its number, child 1 its lock icon, child 2 the highlight frame.
Button& levelButton(GameObject& page, int index, int slot) {
    // Slot 3 is the centre of the row: slots 0 to 6 run from x = -375 to 375, and the outermost
    // buttons end at 430. The 3 is written by hand, so another page size needs it changed too.
    const float x = (slot - 3) * kLevelStep;
    GameObject& o = CanvasElements::rect("Level" + std::to_string(index + 1), page, x, 0, kLevelSize, kLevelSize);
    o.addComponent<Image>().color = kOpen;
    // Number, Lock and Highlight must be created in this order and before any other child, or the
    // child indexes given above shift.
    Text& number = CanvasElements::text("Number", o, 0, 24, std::to_string(index + 1), 42, kLevelSize, 54);
    number.color = kInk;
    GameObject& lock = CanvasElements::rect("Lock", o, 0, 0, kLevelSize, kLevelSize);
    lock.addComponent<Image>().color = {0.05f, 0.06f, 0.1f, 0.5f};
    padlock(lock);
    GameObject& frame = CanvasElements::rect("Highlight", o, 0, 0, kLevelSize + 10, kLevelSize + 10, false);
    // With a 120-unit frame this is 57.5, so a bar 5 thick fills 55 to 60: its inner side meets
    // the button's edge and its outer side the frame's.
    const float edge = (kLevelSize + 10) / 2 - 2.5f;
    CanvasElements::image("Top", frame, 0, edge, kLevelSize + 10, 5, kGlow);
    CanvasElements::image("Bottom", frame, 0, -edge, kLevelSize + 10, 5, kGlow);
    CanvasElements::image("Left", frame, -edge, 0, 5, kLevelSize + 10, kGlow);
    CanvasElements::image("Right", frame, edge, 0, 5, kLevelSize + 10, kGlow);
    auto& animator = o.addComponent<Animator>();
    // Unscaled time keeps the highlight pulsing even while the game's time scale is zero.
    animator.updateMode = AnimatorUpdateMode::UnscaledTime;
    animator.addState("Selected", selectedClip());
    animator.addState("Idle", idleClip());
    // A button looks idle without its animator, as its scale is 1 and its frame was built
    // inactive.
    animator.setEnabled(false);
    return o.addComponent<Button>();
}

// Points at the fields of LevelSelection that one grid fills, and is used only during buildGrid().
// It is filled by position, and left and right share a type, so swapping them would still compile.
struct Grid {
    LevelSelection::ObjRef* root;
    std::vector<LevelSelection::ButtonRef>* buttons;
    std::vector<LevelSelection::ObjRef>* pages;
    LevelSelection::ButtonRef* left;
    LevelSelection::ButtonRef* right;
};

// Builds one mode's heading, pages and page buttons under an inactive root, and stores them
// through `g`. With no levels there are no pages, but the heading and both page buttons are still
// made.
void buildGrid(LevelSelection& screen, GameObject& panel, const std::string& name, const std::string& heading,
               int levels, Grid g) {
    GameObject& root = CanvasElements::rect(name, panel, 0, 0, 960, 720, false);
    *g.root = root;
    CanvasElements::text("Heading", root, 0, 228, heading, 30, 900, 44).color = {1, 0.8f, 0.4f, 1};
    // Rounds up, so a part-filled last page counts: at 7 to a page, 15 levels give (15 + 6) / 7 =
    // 3 pages.
    const int pages = (levels + LevelSelection::kLevelsPerPage - 1) / LevelSelection::kLevelsPerPage;
    for (int p = 0; p < pages; ++p) {
        // Pages lie on top of one another, so only the first starts active.
        GameObject& page = CanvasElements::rect("Page" + std::to_string(p + 1), root, 0, kRowY, 960, 140, p == 0);
        g.pages->emplace_back(page);
        for (int slot = 0; slot < LevelSelection::kLevelsPerPage; ++slot) {
            // Counts on across pages, matching the level's place in the content list and in
            // `buttons`; the player sees it plus one.
            const int index = p * LevelSelection::kLevelsPerPage + slot;
            if (index >= levels) break;
            Button& b = levelButton(page, index, slot);
            // The click carries the index but not the mode, so the screen itself has to know which
            // grid is showing. The Ref is tested first, so a click after the screen is gone does
            // nothing.
            b.addListener([ref = Ref<LevelSelection>(screen), index] {
                if (ref) ref->Selectlevel(index);
            });
            g.buttons->emplace_back(b);
        }
    }
    Button& left = button(root, "PreviousPage", -300, kPageRowY, 200, 56, "Previous", 24, {0.75f, 0.78f, 0.85f, 1});
    left.addListener([ref = Ref<LevelSelection>(screen)] {
        if (ref) ref->LeftTab();
    });
    Button& right = button(root, "NextPage", 300, kPageRowY, 200, 56, "Next", 24, {0.75f, 0.78f, 0.85f, 1});
    right.addListener([ref = Ref<LevelSelection>(screen)] {
        if (ref) ref->RightTab();
    });
    *g.left = left;
    *g.right = right;
}

std::vector<std::string> objectives(const std::vector<LevelData::Level>& levels) {
    std::vector<std::string> out;
    for (const LevelData::Level& l : levels) out.push_back(l.objective);
    return out;
}

} // namespace

engine::GameObject* LevelSelectionBuilder::build(MenuScene& scene) {
    // Leaves before anything is created, so a caller must be ready for null.
    if (!scene.canvas) return nullptr;
    const ContentLibrary& content = ContentLibrary::current();

    // Closed until the menu opens it: its opening steps run each time it becomes active.
    GameObject& panel = CanvasElements::rect("LevelSelection", *scene.canvas, 0, 0, 1280, 720, false);
    auto& full = *panel.getComponent<RectTransform>();
    // Stretches the panel over the whole canvas, so the background covers windows of any shape and
    // not just 1280 x 720.
    full.anchorMin = {0, 0};
    full.anchorMax = {1, 1};
    full.sizeDelta = {0, 0};
    panel.addComponent<Image>().color = {0.05f, 0.07f, 0.11f, 1};
    auto& screen = panel.addComponent<LevelSelection>();
    screen.mainMenuScript = scene.menu;

    CanvasElements::text("Title", panel, 0, 290, "Choose a Level", 44, 900, 60);

    buildGrid(screen, panel, "DerbyLevels", "Derby", static_cast<int>(content.derby.size()),
              {&screen.Level1GameObjec, &screen.LevelsMode1, &screen.Mode1LevelTabs, &screen.mode1TabLeft,
               &screen.mode1TabRight});
    buildGrid(screen, panel, "ShootingLevels", "Shooting", static_cast<int>(content.shooting.size()),
              {&screen.Level2GameObjec, &screen.LevelsMode2, &screen.Mode2LevelTabs, &screen.mode2TabLeft,
               &screen.mode2TabRight});
    buildGrid(screen, panel, "VsLevels", "VS Team Match", static_cast<int>(content.vs.levels.size()),
              {&screen.Level3GameObjec, &screen.LevelsMode3, &screen.Mode3LevelTabs, &screen.mode3TabLeft,
               &screen.mode3TabRight});
    // The lists must keep the content's order, because a level's index is used for its button as
    // well.
    screen.Mode1Objectives = objectives(content.derby);
    screen.Mode2Objectives = objectives(content.shooting);
    for (const LevelData::VsLevel& l : content.vs.levels) screen.Mode3Objectives.push_back(l.objective);

    // These texts belong to the panel rather than to a grid, so the three modes share them; they
    // start empty.
    screen.pageText = CanvasElements::text("PageNumber", panel, 0, kPageRowY, "", 24, 300, 40);
    screen.levelTitleText = CanvasElements::text("LevelName", panel, 0, -125, "", 34, 900, 48);
    Text& objective = CanvasElements::text("Objective", panel, 0, -170, "", 26, 900, 40);
    objective.color = {0.8f, 0.85f, 0.95f, 1};
    screen.objectiveText = objective;

    Button& back = button(panel, "BackButton", -330, -280, 220, 70, "Back", 30, {0.75f, 0.78f, 0.85f, 1});
    back.cancel = true;
    back.addListener([ref = Ref<LevelSelection>(screen)] {
        if (ref) ref->OnBackPressed();
    });
    Button& play = button(panel, "PlayButton", 330, -280, 260, 80, "Play", 38, {0.3f, 0.8f, 0.35f, 1});
    play.addListener([ref = Ref<LevelSelection>(screen)] {
        if (ref) ref->PlayLevel();
    });

    // Its own loading screen, in front of the rest while the match is on its way.
    GameObject& loading = CanvasElements::rect("LoadingScreen", panel, 0, 0, 1280, 720, false);
    auto& cover = *loading.getComponent<RectTransform>();
    cover.anchorMin = {0, 0};
    cover.anchorMax = {1, 1};
    cover.sizeDelta = {0, 0};
    loading.addComponent<Image>().color = {0, 0, 0, 0.92f};
    CanvasElements::text("Label", loading, 0, 0, "Loading...", 48, 600, 70);
    screen.loadingScreen = loading;

    // A selection screen the menu already has is kept; the new panel is returned either way.
    if (scene.menu && !scene.menu->levelSelection) scene.menu->levelSelection = panel;
    return &panel;
}
