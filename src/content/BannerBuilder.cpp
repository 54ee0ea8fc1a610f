/*
 * Builds the match banner as one hidden object that carries its text, backdrop, voice and
 * animator. The animator's single clip sets the pace: scale keys make each text land, and named
 * events at the same times ask for the sounds and finally for the end step.
 */
#include "content/BannerBuilder.h"

#include <memory>

#include "content/CanvasElements.h"
#include "content/VoiceClips.h"
#include "engine/anim/AnimationClip.h"
#include "engine/anim/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/cinematics/StartTextAndVoice.h"

using namespace engine;

namespace {

// Each text lands large and settles.
std::shared_ptr<AnimationClip> bannerClip() {
    using B = BannerBuilder;
    // The clip runs 0.1 s past the last event, to 3.4 s, so the event at 3.3 s lies inside it.
    auto clip = std::make_shared<AnimationClip>("Banner", B::kEndAt + 0.1f, false);
    auto& scale = clip->track("", AnimatedProperty::Scale);
    for (float at : {B::kText1At, B::kText2At, B::kText3At}) {
        // Holds the settled size until just before the next text. For the second text the scale is
        // 1 at 1.199 s, 1.6 at 1.2 s and 1 again at 1.45 s; without this key it would swell slowly
        // from 0.25 s on. The first text starts at 0, where such a key would fall before the clip.
        if (at > 0) scale.key(at - 0.001f, {1, 1, 1, 0}, KeyCurve::Step);
        scale.key(at, {1.6f, 1.6f, 1, 0}, KeyCurve::Ease).key(at + 0.25f, {1, 1, 1, 0});
    }
    clip->event(B::kText1At, "PlaySound1");
    clip->event(B::kText2At, "PlaySound2");
    clip->event(B::kText3At, "PlaySound3");
    clip->event(B::kEndAt, "SetActiveText");
    return clip;
}

} // namespace

GameObject& BannerBuilder::build(GameObject& canvas) {
    Text& text = CanvasElements::text("StartText", canvas, 0, 0, StartTextAndVoice::kText1, 80, 760, 130);
    text.color = Color(1.0f, 0.82f, 0.15f, 1);
    GameObject& banner = text.gameObject();
    // A dark band behind the words, so they read over sky and sand alike.
    banner.addComponent<Image>().color = Color(0, 0, 0, 0.5f);
    auto& voice = banner.addComponent<AudioSource>();
    voice.playOnAwake = false;
    auto& steps = banner.addComponent<StartTextAndVoice>();
    steps.Sound1 = VoiceClips::get("DeathMatch");
    steps.Sound2 = VoiceClips::get("Fight");
    steps.Sound3 = VoiceClips::get("LetsFight");
    auto& animator = banner.addComponent<Animator>();
    animator.addState("Banner", bannerClip());
    animator.defaultState = "Banner";
    banner.setActive(false);
    return banner;
}
