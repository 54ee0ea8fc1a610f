/*
 * Turns a sound number into a clip played or a source stopped, through two fixed tables. PlaySound
 * records the number, then searches the play table and after it the stop table. A play row goes
 * through request, which checks that its source and clip exist, to PlaySoundWithDelay, which does
 * any waiting and starts the source. The rows name fields of the manager rather than objects, so
 * the fields must be filled, as createOn does, before a sound can be heard.
 */
#include "game/audio/SoundManager.h"

#include "engine/audio/ClipSynth.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/store/Prefs.h"
#include "game/state/Constant.h"
#include "game/state/Tags.h"

using engine::AudioClip;
using engine::AudioSource;
using engine::ClipSynth;
using engine::Ref;

// One row of the play table. Source and clip are pointers to members, so a single static table
// serves every manager, and a clip changed on a manager is picked up at its next request. The
// names are the keys for warnings.
struct SoundManager::Sound {
    int id;
    Ref<AudioSource> SoundManager::*source;
    const char* sourceName;
    std::shared_ptr<AudioClip> SoundManager::*clip;
    const char* clipName;
    float delay;
    float volume;
};

struct SoundManager::Stop {
    int id;
    Ref<AudioSource> SoundManager::*source;
    const char* sourceName;
};

// Which numbers play what; the macro keeps each field's name as text for the warnings.
#define DERBY_SOUND(id, src, clip, delay, vol) {id, &SoundManager::src, #src, &SoundManager::clip, #clip, delay, vol}
const SoundManager::Sound SoundManager::kSounds[] = {
    DERBY_SOUND(0, SoundAudioSource, buttonClickSound, 0.0f, 0.5f),
    DERBY_SOUND(1, SoundAudioSource, levelSuccessSound, 0.0f, 1.0f),
    DERBY_SOUND(2, SoundAudioSource, levelFailSound, 0.0f, 1.0f),
    DERBY_SOUND(3, SoundAudioHit1, DogAttack1Sound, 0.0f, 0.6f),
    DERBY_SOUND(4, SoundAudioSource, changeGunSound, 0.0f, 1.0f),
    DERBY_SOUND(5, SoundAudioSource, windowAppearSound, 0.0f, 1.0f),
    DERBY_SOUND(6, SoundAudioSource, windowDisappearSound, 0.0f, 1.0f),
    DERBY_SOUND(7, SoundAudioSource, changePartSound, 0.0f, 1.0f),
    DERBY_SOUND(8, SoundAudioSource, audioClipCoins, 0.0f, 1.0f),
    DERBY_SOUND(9, SoundAudioSource, audioClipItems, 0.0f, 1.0f),
    DERBY_SOUND(10, SoundAudioSource, CSTCameraSound, 1.0f, 0.5f),
    DERBY_SOUND(39, SoundAudioSource, levelFail2Sound, 0.0f, 1.0f),
    DERBY_SOUND(43, SoundAudioSource, DerCutScene, 1.0f, 1.0f),
};
#undef DERBY_SOUND

// These numbers must not appear in kSounds as well: that table is searched first and its match
// returns, so the stop would never be reached.
const SoundManager::Stop SoundManager::kStops[] = {
    {11, &SoundManager::SoundAudioSource, "SoundAudioSource"},
    {37, &SoundManager::SoundAudioSourceAnimal, "SoundAudioSourceAnimal"},
    {38, &SoundManager::SoundAudioDeath, "SoundAudioDeath"},
};

SoundManager::SoundManager() {
    expose("PlaySound", [this](const engine::Args& args) {
        // Callers by name may pass nothing, so this is tested before the first argument is read.
        // Further arguments are ignored.
        if (args.empty()) {
            engine::Log::warning("SoundManager: PlaySound called without a sound number");
            return;
        }
        PlaySound(args[0].asInt());
    });
    exposeField("mSoundCurrentID", [this] { return engine::Value(mSoundCurrentID); });
    exposeField("mSoundPreviousID", [this] { return engine::Value(mSoundPreviousID); });
}

void SoundManager::start() {
    engine::keepAcrossScenes(gameObject());
    engine::Prefs::save();
}

void SoundManager::PlaySound(int pSoundID) {
    if (Constant::GetSoundStatus()) return; // 1 means the player switched sound off
    // The ids move on before the lookup, so unknown numbers and sounds that then fail to play are
    // recorded too. From a fresh manager, 5 then 8 leaves previous 5 and current 8.
    mSoundPreviousID = mSoundCurrentID;
    mSoundCurrentID = pSoundID;
    for (const Sound& s : kSounds)
        if (s.id == pSoundID) return request(s);
    for (const Stop& s : kStops)
        if (s.id == pSoundID) {
            if (AudioSource* src = (this->*s.source).get()) src->stop();
            else warnOnce(s.sourceName, std::string("SoundManager: no audio source ") + s.sourceName + " to stop");
            return;
        }
}

// The source is checked before the clip, so when both are missing only the source is reported.
void SoundManager::request(const Sound& s) {
    const Ref<AudioSource>& src = this->*s.source;
    const std::shared_ptr<AudioClip>& clip = this->*s.clip;
    if (!src) {
        // The key is the field's name, not the sound number. Twelve of the thirteen rows use
        // SoundAudioSource, so if it is empty only the first of them asked for is named in the
        // log, and a later stop of that source stays quiet as well.
        warnOnce(s.sourceName, std::string("SoundManager: no audio source ") + s.sourceName + "; sound " +
                                   std::to_string(s.id) + " not played");
        return;
    }
    if (!clip) {
        warnOnce(s.clipName, std::string("SoundManager: no clip ") + s.clipName + "; sound " + std::to_string(s.id) +
                                 " not played");
        return;
    }
    startRoutine(PlaySoundWithDelay(src, clip, s.delay, false, s.volume));
}

// Source and clip are taken by value because the routine outlives the call that started it;
// references to the caller's variables could dangle after the wait.
engine::Routine SoundManager::PlaySoundWithDelay(Ref<AudioSource> source, std::shared_ptr<AudioClip> clip,
                                                 float pDelay, bool pLooped, float pPitch) {
    // Skipping a zero wait lets a button click sound in the frame it was pressed.
    if (pDelay > 0) co_await engine::waitSeconds(pDelay);
    // Resolved only after the wait, since the source may have been removed meanwhile.
    AudioSource* s = source.get();
    if (!s) {
        warnOnce("removed source", "SoundManager: an audio source was removed before its delayed sound");
        co_return;
    }
    // Clip, loop flag and volume belong to the source, so a later sound on the same source
    // overwrites them. They are set before play so that it starts with this sound's values.
    s->clip = std::move(clip);
    s->loop = pLooped;
    s->volume = pPitch;
    s->play();
}

void SoundManager::warnOnce(const std::string& key, const std::string& text) {
    // Insert reports true only when the key is new, so the set both remembers the key and decides
    // whether to log.
    if (warned_.insert(key).second) engine::Log::warning(text);
}

// Does not look for a manager already on obj, so call it once for each object.
SoundManager& SoundManager::createOn(engine::GameObject& obj) {
    obj.setTag(Tags::Sound);
    auto& m = obj.addComponent<SoundManager>();
    auto child = [&](const char* name) {
        auto& o = engine::GameObject::create(name, &obj.transform());
        return Ref<AudioSource>(o.addComponent<AudioSource>());
    };
    m.SoundAudioSource = child("SoundAudioSource");
    m.SoundAudioHit1 = child("SoundAudioHit1");
    m.SoundAudioSourceAnimal = child("SoundAudioSourceAnimal");
    m.SoundAudioDeath = child("SoundAudioDeath");

    using W = ClipSynth::Wave;
    using E = ClipSynth::Envelope;
    // Shared by the click, gun change, coin and camera clips; changing it alters all four.
    const E click{0.001f, 0.02f, 0.3f, 0.02f};
    m.buttonClickSound = ClipSynth::tone("buttonClickSound", 1400, 0.05f, W::Square, click, 0.35f);
    m.levelSuccessSound = ClipSynth::arpeggio("levelSuccessSound", {523.25f, 659.25f, 783.99f, 1046.5f}, 0.15f,
                                              W::Triangle);
    m.levelFailSound = ClipSynth::sweep("levelFailSound", 440, 110, 0.9f, W::Saw, {}, 0.35f);
    m.DogAttack1Sound = ClipSynth::noiseBurst("DogAttack1Sound", 0.45f, 7);
    m.changeGunSound = ClipSynth::noiseBurst("changeGunSound", 0.12f, 11, click);
    // The two window sounds are one sweep run both ways, 300 to 900 and 900 to 300 over 0.18 s, so
    // change them together to keep them a pair.
    m.windowAppearSound = ClipSynth::sweep("windowAppearSound", 300, 900, 0.18f);
    m.windowDisappearSound = ClipSynth::sweep("windowDisappearSound", 900, 300, 0.18f);
    m.changePartSound = ClipSynth::tone("changePartSound", 660, 0.12f, W::Square, {}, 0.3f);
    m.audioClipCoins = ClipSynth::arpeggio("audioClipCoins", {987.77f, 1318.51f}, 0.08f, W::Square, click, 0.3f);
    m.audioClipItems = ClipSynth::chord("audioClipItems", {523.25f, 659.25f, 783.99f}, 0.35f, W::Triangle);
    m.CSTCameraSound = ClipSynth::noiseBurst("CSTCameraSound", 0.2f, 23, click);
    m.levelFail2Sound = ClipSynth::arpeggio("levelFail2Sound", {392.0f, 369.99f, 349.23f, 329.63f}, 0.25f,
                                            W::Triangle);
    m.DerCutScene = ClipSynth::chord("DerCutScene", {98.0f, 146.83f, 196.0f}, 2.0f, W::Saw, {0.3f, 0.2f, 0.8f, 0.5f},
                                     0.4f);
    return m;
}
