/*
 * Builds the garage under a bare canvas and lets tests open it, close it and read what it shows by
 * path. SetUp must run first, as it fills the pointers the other methods follow, and a frame is
 * run after each change so that the scene can react.
 */
#include "support/GarageScene.h"

#include "content/GarageBuilder.h"
#include "engine/store/Prefs.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/menu/CarMovingScript.h"
#include "game/menu/MainMenuScript.h"
#include "game/state/Tags.h"

namespace support {

void GarageScene::SetUp() {
    // Resets saved keys and constants before any garage code runs.
    GameSceneTest::SetUp();
    rt.build([&] {
        canvas = &engine::GameObject::create("Canvas");
        canvas->setTag(Tags::Menu);
        canvas->addComponent<engine::RectTransform>();
        MenuScene scene;
        scene.canvas = canvas;
        scene.menu = menu = &canvas->addComponent<MainMenuScript>();
        GarageBuilder::Parts parts = GarageBuilder::build(scene);
        panel = parts.panel;
        garage = parts.garage;
    });
    rt.runFrames(1);
}

void GarageScene::open(int mode) {
    // Saved before the panel goes active, so code that reads the mode on activation finds the new
    // one.
    engine::Prefs::setInt("ModeSelection", mode);
    panel->setActive(true);
    rt.runFrames(1);
}

void GarageScene::close() {
    panel->setActive(false);
    rt.runFrames(1);
}

engine::GameObject* GarageScene::at(const std::string& path) const {
    engine::Transform* t = canvas->transform().find(path);
    return t ? &t->gameObject() : nullptr;
}

bool GarageScene::shown(const std::string& path) const {
    engine::GameObject* o = at(path);
    return o && o->activeInHierarchy();
}

std::string GarageScene::text(const std::string& path) const {
    engine::GameObject* o = at(path);
    // A button's words are on its child.
    auto* t = o ? o->getComponentInChildren<engine::Text>(true) : nullptr;
    // Also the answer when the path itself finds nothing, which keeps a missing text apart from an
    // empty one.
    return t ? t->text : "<none>";
}

// With markers showing on buttons 1 and 3, found goes from -1 to 1 to -2, and a further marker
// leaves it at -2. A marker is the button's first child, and buttons hidden in the hierarchy are
// skipped.
int GarageScene::marker() const {
    int found = -1;
    for (size_t i = 0; i < garage->skinButton.size(); ++i) {
        engine::GameObject& b = garage->skinButton[i]->gameObject();
        if (b.activeInHierarchy() && b.transform().children().front()->gameObject().activeSelf())
            found = found == -1 ? static_cast<int>(i) : -2;
    }
    return found;
}

int GarageScene::detailsShown() const {
    int n = 0;
    for (auto& d : garage->CarDetails) n += d->activeInHierarchy() ? 1 : 0;
    return n;
}

} // namespace support
