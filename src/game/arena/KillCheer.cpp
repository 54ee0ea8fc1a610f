/*
 * Lets the crowd roar and hop when a vehicle is newly found wrecked. update polls through check,
 * which calls Cheer once per wrecked HealthScript and remembers it in cheered_. Cheer plays the
 * roar and, when there is drawing or headless simulation, notes where the AudienceCheer objects
 * rest and starts the jumpLeft_ countdown. update then runs jump each frame until that countdown
 * ends. The roar itself is computed from noise, not loaded.
 */
#include "game/arena/KillCheer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/audio/AudioSource.h"
#include "engine/audio/ClipSynth.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/render/RenderSystem.h"
#include "game/arena/AudienceCheer.h"
#include "game/state/Constant.h"
#include "game/vehicles/HealthScript.h"

KillCheer::KillCheer() {
    expose("Cheer", [this](const engine::Args&) { Cheer(); });
    exposeField("cheers", [this] { return engine::Value(cheers_); });
}

std::shared_ptr<engine::AudioClip> KillCheer::makeRoar() {
    constexpr int rate = engine::ClipSynth::kSampleRate;
    // Two and a half seconds of sound. The product comes first because 5 / 2 alone would be cut to
    // 2 in integers.
    const int frames = rate * 5 / 2;
    return engine::AudioClip::createLazy("crowdRoar", frames, 1, rate, [frames] {
        std::vector<float> out(static_cast<size_t>(frames));
        uint32_t state = 4711; // its own generator: never the match's
        auto noise = [&state] {
            state = state * 1664525u + 1013904223u;
            // The upper 24 bits are used, as the low bits of such a generator repeat quickly. They
            // fit a float exactly, and dividing by 2^23 and taking off 1 gives values from -1 up
            // to just below 1.
            return static_cast<float>(state >> 8) / static_cast<float>(1u << 23) - 1.0f;
        };
        // Many voices: noise through two resonances (a vowel), swelling and swaying, with a
        // few whistles over it.
        struct Resonance {
            float f, q, y1 = 0, y2 = 0;
        };
        Resonance bands[] = {{520, 4}, {1450, 5}, {2600, 6}};
        const float gains[] = {1.0f, 0.55f, 0.25f};
        for (int i = 0; i < frames; ++i) {
            const float t = static_cast<float>(i) / rate;
            const float x = noise();
            float y = 0;
            for (int b = 0; b < 3; ++b) {
                Resonance& r = bands[b];
                // Two-pole resonator: a cheap band-pass.
                const float w = 2 * 3.14159265f * r.f / rate;
                // The pole radius: below 1, so the ringing dies away, and closer to 1 for a larger
                // q, which narrows the band. y1 and y2 carry the last two outputs, so the bands
                // must live across samples.
                const float rr = 1 - w / (2 * r.q);
                const float v = x * (1 - rr) + 2 * rr * std::cos(w) * r.y1 - rr * rr * r.y2;
                r.y2 = r.y1;
                r.y1 = v;
                y += gains[b] * v;
            }
            // Rises over 0.3 s, holds until 1.4 s, then decays; at the end, 2.5 s, exp(-1.1 * 2.2)
            // leaves about 9 percent.
            const float swell = std::min(1.0f, t / 0.3f) * (t > 1.4f ? std::exp(-(t - 1.4f) * 2.2f) : 1.0f);
            const float sway = 0.8f + 0.2f * std::sin(t * 7.3f) * std::sin(t * 2.1f + 1);
            float whistle = 0;
            const float starts[] = {0.25f, 0.6f, 1.0f};
            for (float s : starts)
                if (t > s && t < s + 0.45f) {
                    // u runs from 0 to 1 over one whistle, and sin(u * pi) is zero at both ends,
                    // so it starts and stops without a click. Whistles are added up because the
                    // first two overlap from 0.6 to 0.7 s.
                    const float u = (t - s) / 0.45f;
                    whistle += 0.12f * std::sin(u * 3.14159265f) * std::sin(2 * 3.14159265f * (1900 + 700 * u) * t);
                }
            out[static_cast<size_t>(i)] = swell * (sway * y + whistle);
        }
        // Scales the loudest sample to 0.8, so a peak of 2 gives a factor of 0.4; silence is left
        // alone to avoid dividing by zero.
        float most = 0;
        for (float v : out) most = std::max(most, std::fabs(v));
        if (most > 0)
            for (float& v : out) v *= 0.8f / most;
        return out;
    });
}

void KillCheer::awake() {
    drawing_ = engine::RenderSystem::drawing();
    if (!roarClip) {
        // Built once and shared by the instances that were given no clip of their own.
        static const auto roar = makeRoar();
        roarClip = roar;
    }
    if (!source) {
        auto& s = gameObject().addComponent<engine::AudioSource>();
        s.spatialBlend = 0; // the whole arena roars
        source = s;
    }
}

void KillCheer::Cheer() {
    ++cheers_;
    if (engine::AudioSource* s = source.get(); s && roarClip && !Constant::GetSoundStatus()) s->playOneShot(roarClip, volume);
    if (!drawing_ && !simulateHeadless) return;
    // Rest positions are taken only when no jump is running. Read in mid-hop they would be too
    // high, and the fans would settle there; a kill during a jump therefore only restarts the
    // countdown.
    if (fans_.empty() || jumpLeft_ <= 0) {
        fans_.clear();
        for (AudienceCheer* c : engine::Runtime::get().findObjectsOfType<AudienceCheer>())
            fans_.push_back({c, c->transform().localPosition()});
    }
    jumpLeft_ = jumpSeconds;
}

void KillCheer::check() {
    // Drops references to vehicles that are gone, so the list does not keep growing.
    cheered_.erase(std::remove_if(cheered_.begin(), cheered_.end(), [](const engine::Ref<HealthScript>& h) { return !h; }),
                   cheered_.end());
    for (HealthScript* h : engine::Runtime::get().findObjectsOfType<HealthScript>(true)) {
        if (!h->wreck) continue;
        bool seen = false;
        for (const auto& c : cheered_) seen = seen || c.get() == h;
        if (seen) continue;
        cheered_.emplace_back(h);
        Cheer();
    }
}

void KillCheer::jump(float dt) {
    jumpLeft_ = std::max(0.0f, jumpLeft_ - dt);
    const float t = jumpSeconds - jumpLeft_;
    const float fade = jumpSeconds > 0 ? jumpLeft_ / jumpSeconds : 0.0f;
    for (size_t i = 0; i < fans_.size(); ++i) {
        AudienceCheer* c = fans_[i].cheer.get();
        if (!c) continue;
        // Each fan on its own beat, so the stand ripples.
        const float hop = std::fabs(std::sin((t * 2.6f + static_cast<float>(i) * 0.37f) * 3.14159265f));
        // Set from the stored rest position, not added to the current one, so no drift builds up.
        // On the last frame fade is 0, which puts the fan back exactly at rest before the list is
        // cleared.
        c->transform().setLocalPosition(fans_[i].rest + engine::Vector3{0, jumpHeight * hop * fade, 0});
    }
    if (jumpLeft_ <= 0) fans_.clear();
}

void KillCheer::update() {
    const float dt = engine::Time::deltaTime();
    sinceCheck_ += dt;
    if (sinceCheck_ >= checkInterval) {
        sinceCheck_ = 0;
        check();
    }
    if (jumpLeft_ > 0) jump(dt);
}
