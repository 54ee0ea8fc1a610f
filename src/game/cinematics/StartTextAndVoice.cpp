#include "game/cinematics/StartTextAndVoice.h"

#include "engine/anim/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/ui/Text.h"
#include "engine/weapons/WeaponLauncher.h"
#include "game/state/Tags.h"

using engine::Args;

StartTextAndVoice::StartTextAndVoice() {
    expose("PlaySound1", [this](const Args&) { PlaySound1(); });
    expose("PlaySound2", [this](const Args&) { PlaySound2(); });
    expose("PlaySound3", [this](const Args&) { PlaySound3(); });
    expose("SetActiveText", [this](const Args&) { SetActiveText(); });
    exposeField("armedLaunchers", [this] { return engine::Value(armed_); });
}

void StartTextAndVoice::onEnable() {
    // An animator plays its default state only once; a banner shown again (after a level's
    // intro, say) starts over.
    if (auto* anim = getComponent<engine::Animator>(); anim && !anim->defaultState.empty()) anim->play(anim->defaultState);
}

void StartTextAndVoice::step(const std::shared_ptr<engine::AudioClip>& clip, const std::string& words) {
    if (auto* source = getComponent<engine::AudioSource>()) {
        source->clip = clip;
        source->play();
    }
    if (auto* text = getComponent<engine::Text>()) text->text = words;
}

void StartTextAndVoice::PlaySound1() { step(Sound1, kText1); }
void StartTextAndVoice::PlaySound2() { step(Sound2, kText2); }
void StartTextAndVoice::PlaySound3() { step(Sound3, kText3); }

void StartTextAndVoice::SetActiveText() {
    gameObject().setActive(false);
    // Every object tagged "Player": a Derby wreck is re-tagged so and carries no launcher,
    // the player's own car does.
    for (engine::GameObject* player : engine::findAllWithTag(Tags::Player))
        for (engine::WeaponLauncher* l : player->getComponentsInChildren<engine::WeaponLauncher>(true)) {
            l->InitFromGamePlay();
            ++armed_;
        }
}
