#include "game/tutorial/TutorialGamePlay.h"

#include "engine/core/TimeScaleOwner.h"
#include "engine/store/Prefs.h"
#include "game/match/GamePlayHud.h"
#include "game/state/TimeRanks.h"

using engine::Args;
using engine::GameObject;
using engine::TimeScaleOwner;
using engine::Value;

namespace {
const std::string kDoneTutorial = "DoneTutorial";

void show(const engine::Ref<GameObject>& o, bool on) {
    if (GameObject* g = o.get()) g->setActive(on);
}
} // namespace

TutorialGamePlay::TutorialGamePlay() {
    expose("ActiveWindow", [this](const Args& a) {
        if (!a.empty()) ActiveWindow(static_cast<WindowType>(a[0].asInt()));
    });
    expose("HideWindow", [this](const Args& a) {
        HideWindow(a.empty() ? WindowType::Done : static_cast<WindowType>(a[0].asInt()));
    });
    // For scripts: the clock as the lesson leaves it, the window up (4 = none), the freeze.
    exposeField("timeScale", [] { return Value(engine::Time::timeScale()); });
    exposeField("shown", [this] { return Value(static_cast<int>(shown())); });
    exposeField("frozen", [this] { return Value(frozen()); });
    exposeField("waiting", [this] { return Value(waiting()); });
}

// Also at start: a scene sets the root after the component is added.
void TutorialGamePlay::onEnable() { closeForGood(); }

void TutorialGamePlay::start() { closeForGood(); }

void TutorialGamePlay::closeForGood() {
    if (engine::Prefs::getInt(kDoneTutorial) == 1) show(MianObject, false);
}

bool TutorialGamePlay::closed() const {
    if (engine::Prefs::getInt(kDoneTutorial) == 1) return true;
    const GameObject* root = MianObject.get();
    return !root || !root->activeInHierarchy();
}

bool TutorialGamePlay::matchOver() const {
    // Once the match has ended the driving controls are gone: no lesson over its end panels.
    const GamePlayHud* hud = engine::findObjectOfType<GamePlayHud>();
    return hud && hud->matchEnded;
}

void TutorialGamePlay::update() {
    if (begun_) return;
    if (GameObject* text = StartText.get()) {
        if (text->activeInHierarchy()) startTextSeen_ = true;
        if (!startTextSeen_ || text->activeSelf()) return;
    }
    begun_ = true;
    if (firstWindow != WindowType::Done && !closed() && !matchOver()) ActiveWindow(firstWindow);
}

GameObject* TutorialGamePlay::windowOf(WindowType windowType) const {
    switch (windowType) {
    case WindowType::Race: return RaceWindow.get();
    case WindowType::Brake: return BrakeWindow.get();
    case WindowType::Left: return LeftWindow.get();
    case WindowType::Right: return RightWindow.get();
    case WindowType::Done: return nullptr;
    }
    return nullptr;
}

TutorialGamePlay::WindowType TutorialGamePlay::shown() const {
    for (int t = 0; t < static_cast<int>(WindowType::Done); ++t)
        if (const GameObject* w = windowOf(static_cast<WindowType>(t)); w && w->activeInHierarchy())
            return static_cast<WindowType>(t);
    return WindowType::Done;
}

bool TutorialGamePlay::frozen() const { return TimeScaleOwner::holds(TimeRanks::TutorialFreeze); }

void TutorialGamePlay::ActiveWindow(WindowType windowType) {
    GameObject* w = windowOf(windowType);
    // A freeze with no window up would have nothing to tap: the match would stay stopped.
    if (!w) return;
    w->setActive(true);
    if (!w->activeInHierarchy()) return; // under a hidden root: nothing to see, nothing to freeze
    TimeScaleOwner::request(TimeRanks::TutorialFreeze, 0);
}

void TutorialGamePlay::unfreeze() { TimeScaleOwner::release(TimeRanks::TutorialFreeze); }

void TutorialGamePlay::HideWindow(WindowType windowType) {
    begun_ = true; // the chain is under way (or ended): the first window does not come again
    for (int t = 0; t < static_cast<int>(WindowType::Done); ++t) show(ObjRef(windowOf(static_cast<WindowType>(t))), false);
    // No window up, no freeze: a hidden hint cannot be tapped.
    unfreeze();
    // One window waits at a time: a second tap cannot bring up two.
    if (waiting_) stopRoutine(waiting_);
    waiting_ = 0;
    if (windowType == WindowType::Done) {
        show(DoneText, true);
        return;
    }
    const int type = static_cast<int>(windowType);
    if (type < 0 || type > static_cast<int>(WindowType::Done)) return;
    waiting_ = startRoutine(WaitForShowWindow(windowType));
}

engine::Routine TutorialGamePlay::WaitForShowWindow(WindowType windowType) {
    co_await engine::waitSeconds(kGapSeconds);
    waiting_ = 0;
    if (!matchOver()) ActiveWindow(windowType);
}

void TutorialGamePlay::onDisable() {
    // A hidden lesson (or a scene on its way out) must not keep the match frozen; its
    // routines stop with it.
    unfreeze();
    waiting_ = 0;
}

void TutorialGamePlay::onDestroy() { unfreeze(); }
