#pragma once
#include <memory>
#include <set>
#include <string>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"

namespace engine {
class GameObject;
}

// The game's effect sounds by number (buttons and scripts call "PlaySound" by name). Lives on
// an object tagged "Sound" that survives scene loads. Every sound is silent while the saved
// key "Sound" holds 1 (sound switched off).
class SoundManager : public engine::Component {
    DERBY_COMPONENT(SoundManager)
public:
    std::shared_ptr<engine::AudioClip> buttonClickSound, levelSuccessSound, levelFailSound, DogAttack1Sound,
        changeGunSound, windowAppearSound, windowDisappearSound, changePartSound, audioClipCoins, audioClipItems,
        CSTCameraSound, levelFail2Sound, DerCutScene;
    engine::Ref<engine::AudioSource> SoundAudioSource, SoundAudioHit1, SoundAudioSourceAnimal, SoundAudioDeath;
    int mSoundPreviousID = 0;
    int mSoundCurrentID = 0;

    SoundManager();

    // Plays, or for 11, 37 and 38 stops, the sound numbered pSoundID; other numbers only
    // become the current id. A missing source or clip is skipped with one warning per field.
    void PlaySound(int pSoundID);
    // After pDelay seconds of game time: gives source the clip, loop flag and, as volume,
    // pPitch, then plays it. Without a delay it plays at once.
    engine::Routine PlaySoundWithDelay(engine::Ref<engine::AudioSource> source,
                                       std::shared_ptr<engine::AudioClip> clip, float pDelay, bool pLooped,
                                       float pPitch);

    void start() override;

    // Adds a ready manager to obj for the content layer: tags obj "Sound", gives it four child
    // objects named after the source fields (each with one 2D AudioSource, so play records
    // name the source) and fills every clip with a distinct placeholder.
    static SoundManager& createOn(engine::GameObject& obj);

private:
    struct Sound;
    struct Stop;
    static const Sound kSounds[];
    static const Stop kStops[];
    void request(const Sound& s);
    void warnOnce(const std::string& key, const std::string& text);

    std::set<std::string> warned_;
};
