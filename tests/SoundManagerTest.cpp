/*
 * Drives SoundManager and RocketSound inside a real Runtime whose audio goes to a silent backend,
 * and judges them by the list of plays that backend records. A number given to PlaySound picks a
 * clip, a source, a volume and sometimes a delay, or stops one source; the tests follow that path
 * by direct call, by name, with the sound switched off and with a source or clip missing. The
 * fixture gives each test its own runtime, and the two tables of member pointers let one loop
 * cover the clip or source fields. Saved keys are process-wide state, so they are reset around
 * each test. Delays run in game time, so a test must advance the runtime before a delayed sound
 * can show up.
 */
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/SilentBackend.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/store/KeyStore.h"
#include "engine/store/Prefs.h"
#include "game/audio/RocketSound.h"
#include "game/audio/SoundManager.h"
#include "game/state/Constant.h"
#include "game/state/Tags.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

using engine::AudioClip;
using engine::AudioSource;
using engine::GameObject;
using engine::PlayRecord;
using engine::Prefs;
using engine::Ref;
using engine::Time;
namespace fs = std::filesystem;

namespace {

using ClipField = std::shared_ptr<AudioClip> SoundManager::*;
using SourceField = Ref<AudioSource> SoundManager::*;

// Pairs a clip field with its name as text. The same text is given to the long clips and is
// expected as the name of createOn's placeholders, so a play record can be matched to the field it
// came from.
struct NamedClip { const char* name; ClipField field; };
const NamedClip kClips[] = {
    {"buttonClickSound", &SoundManager::buttonClickSound},
    {"levelSuccessSound", &SoundManager::levelSuccessSound},
    {"levelFailSound", &SoundManager::levelFailSound},
    {"DogAttack1Sound", &SoundManager::DogAttack1Sound},
    {"changeGunSound", &SoundManager::changeGunSound},
    {"windowAppearSound", &SoundManager::windowAppearSound},
    {"windowDisappearSound", &SoundManager::windowDisappearSound},
    {"changePartSound", &SoundManager::changePartSound},
    {"audioClipCoins", &SoundManager::audioClipCoins},
    {"audioClipItems", &SoundManager::audioClipItems},
    {"CSTCameraSound", &SoundManager::CSTCameraSound},
    {"levelFail2Sound", &SoundManager::levelFail2Sound},
    {"DerCutScene", &SoundManager::DerCutScene},
};

// The name here is also the name of the child object that carries the source, which is what a play
// record reports as its sourceObject.
struct NamedSource { const char* name; SourceField field; };
const NamedSource kSources[] = {
    {"SoundAudioSource", &SoundManager::SoundAudioSource},
    {"SoundAudioHit1", &SoundManager::SoundAudioHit1},
    {"SoundAudioSourceAnimal", &SoundManager::SoundAudioSourceAnimal},
    {"SoundAudioDeath", &SoundManager::SoundAudioDeath},
};

// Long enough to still play at the end of any test here; the value tells clips apart.
std::shared_ptr<AudioClip> longClip(const std::string& name, float value = 0.25f) {
    // 100 * 60 = 6000 samples in one channel at 100 a second make 60 seconds. The longest stretch
    // a sound must outlast here is twelve steps of 1.1 s, about 13 s, so a source that has gone
    // quiet was stopped and did not run out.
    return AudioClip::create(name, std::vector<float>(100 * 60, value), 1, 100);
}

// The saved key is inverted: 1 means the sound is off.
void switchSoundOff() { Prefs::setInt(Constant::Sound, 1); }

using support::LogCapture;

class SoundManagerTest : public testing::Test {
protected:
    // Prefs and Constant outlive a single test, so a sound switch left off by an earlier one would
    // silence this one.
    void SetUp() override {
        Prefs::resetForTests();
        Constant::reset();
    }
    void TearDown() override { Prefs::resetForTests(); }

    engine::Runtime rt;
    // Initialised from rt, so it must stay declared after it.
    engine::AudioSystem& sys = rt.addSystem<engine::AudioSystem>();
    GameObject* obj = nullptr;
    SoundManager* mgr = nullptr;

    // A started manager; with long clips so that whether a sound is still playing says
    // whether something stopped it.
    void makeManager(bool placeholders = false) {
        // The long clips replace createOn's placeholders inside the build, before the manager's
        // first frame. With placeholders set to true its own clips stay in place, for the test
        // that inspects them.
        rt.build([&] {
            obj = &GameObject::create("SoundManager");
            mgr = &SoundManager::createOn(*obj);
            if (!placeholders)
                for (const NamedClip& c : kClips) mgr->*c.field = longClip(c.name);
        });
        rt.runFrames(1);
    }
    // Dereferences the field, so it may be used only while the source is still set and alive.
    AudioSource& src(SourceField f) { return *(mgr->*f); }
    // The list grows for the whole test and is not cleared between steps, so tests compare it with
    // an earlier size or index it from the start.
    const std::vector<PlayRecord>& plays() { return sys.silentBackend()->plays(); }
};

// ---------------------------------------------------------------- what each number plays

struct SoundCase {
    int id;
    const char* clip;
    ClipField clipField;
    const char* source;
    SourceField sourceField;
    float volume;
    // In game seconds; 0 means the sound must play inside the PlaySound call itself.
    double delay;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// SoundCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const SoundCase& c, std::ostream* os) { *os << "sound " << c.id; }

class SoundNumberTest : public SoundManagerTest, public testing::WithParamInterface<SoundCase> {};

TEST_P(SoundNumberTest, PlaysItsClipOnItsSourceAtItsVolumeAfterItsDelay) {
    const SoundCase& c = GetParam();
    makeManager();
    // Taken before the request, so the recorded play time can be measured against it.
    double asked = Time::time();
    mgr->PlaySound(c.id);
    EXPECT_EQ(mgr->mSoundCurrentID, c.id);
    if (c.delay > 0) {
        // Brackets the delay from both sides: for a delay of 1 s nothing may have played at 0.9 s,
        // and the sound must be there at 1.1 s.
        rt.advance(c.delay - 0.1);
        EXPECT_TRUE(plays().empty()) << "played before its delay";
        rt.advance(0.2);
    }
    ASSERT_EQ(plays().size(), 1u); // an undelayed sound plays at once, before any frame runs
    const PlayRecord& r = plays()[0];
    EXPECT_EQ(r.clip, c.clip);
    EXPECT_EQ(r.sourceObject, c.source);
    EXPECT_FLOAT_EQ(r.volume, c.volume);
    EXPECT_FALSE(r.loop);
    // The small tolerance absorbs rounding in the summed frame times.
    EXPECT_GE(r.gameTime - asked, c.delay - 1e-6);

    AudioSource& s = src(c.sourceField);
    EXPECT_EQ(s.clip, mgr->*c.clipField);
    EXPECT_FALSE(s.loop);
    EXPECT_FLOAT_EQ(s.volume, c.volume);
    EXPECT_FLOAT_EQ(s.pitch, 1.0f);
    // Exactly the expected source may be playing; a clip sent to a second source as well would
    // fail here.
    for (const NamedSource& other : kSources)
        EXPECT_EQ(src(other.field).isPlaying(), other.field == c.sourceField) << other.name;
}

using SM = SoundManager;
// Most numbers share the main source at full volume with no delay, so only the exceptions spell
// out the last two arguments. Sound 3 plays elsewhere and is written in full.
SoundCase onMain(int id, const char* clip, ClipField field, float volume = 1, double delay = 0) {
    return {id, clip, field, "SoundAudioSource", &SM::SoundAudioSource, volume, delay};
}

// The stop numbers 11, 37 and 38 are absent because they play nothing. The generator names cases
// by id, such as Sound10, so an id may appear only once.
INSTANTIATE_TEST_SUITE_P(
    EveryNumberWithASound, SoundNumberTest,
    testing::Values(onMain(0, "buttonClickSound", &SM::buttonClickSound, 0.5f),
                    onMain(1, "levelSuccessSound", &SM::levelSuccessSound),
                    onMain(2, "levelFailSound", &SM::levelFailSound),
                    SoundCase{3, "DogAttack1Sound", &SM::DogAttack1Sound, "SoundAudioHit1", &SM::SoundAudioHit1, 0.6f,
                              0},
                    onMain(4, "changeGunSound", &SM::changeGunSound),
                    onMain(5, "windowAppearSound", &SM::windowAppearSound),
                    onMain(6, "windowDisappearSound", &SM::windowDisappearSound),
                    onMain(7, "changePartSound", &SM::changePartSound),
                    onMain(8, "audioClipCoins", &SM::audioClipCoins),
                    onMain(9, "audioClipItems", &SM::audioClipItems),
                    onMain(10, "CSTCameraSound", &SM::CSTCameraSound, 0.5f, 1),
                    onMain(39, "levelFail2Sound", &SM::levelFail2Sound),
                    onMain(43, "DerCutScene", &SM::DerCutScene, 1, 1)),
    [](const testing::TestParamInfo<SoundCase>& i) { return "Sound" + std::to_string(i.param.id); });

// ---------------------------------------------------------------- the sound switch and the ids

TEST_F(SoundManagerTest, WithSoundOffNoNumberDoesAnythingNorBecomesCurrent) {
    makeManager();
    // Leaves 3 as the current id and 7 as the previous one, two different values that any accepted
    // number would shift.
    mgr->PlaySound(7);
    mgr->PlaySound(3);
    // No number in the table plays on these two sources, so they are started by hand. Otherwise a
    // stop number that ignored the switch would go unnoticed on them.
    for (SourceField f : {&SM::SoundAudioSourceAnimal, &SM::SoundAudioDeath}) {
        src(f).clip = longClip("ambient");
        src(f).play();
    }
    const size_t before = plays().size();
    switchSoundOff();

    // The range takes in the playing numbers, the stop numbers 11, 37 and 38, unused ones and
    // negatives.
    for (int n = -5; n <= 60; ++n) mgr->PlaySound(n);
    // The call by name must obey the switch as well.
    mgr->callOperation("PlaySound", {engine::Value(0)});
    rt.advance(2.0); // past every delay

    EXPECT_EQ(plays().size(), before);
    EXPECT_EQ(mgr->mSoundCurrentID, 3);
    EXPECT_EQ(mgr->mSoundPreviousID, 7);
    for (const NamedSource& s : kSources) EXPECT_TRUE(src(s.field).isPlaying()) << s.name << " was stopped";
    EXPECT_EQ(src(&SM::SoundAudioSource).clip, mgr->changePartSound);
}

TEST_F(SoundManagerTest, NumbersWithoutASoundStillBecomeCurrent) {
    makeManager();
    mgr->PlaySound(5);
    const size_t before = plays().size();
    // None of these plays or stops anything, yet each still moves the old current id into
    // mSoundPreviousID.
    for (int n : {12, 36, 40, 44, -1, 1000}) {
        SCOPED_TRACE(n);
        int previous = mgr->mSoundCurrentID;
        mgr->PlaySound(n);
        EXPECT_EQ(mgr->mSoundCurrentID, n);
        EXPECT_EQ(mgr->mSoundPreviousID, previous);
    }
    // Longer than the 1 s delay of sounds 10 and 43, so a sound wrongly started late would be
    // counted too.
    rt.advance(1.5);
    EXPECT_EQ(plays().size(), before);
    EXPECT_TRUE(src(&SM::SoundAudioSource).isPlaying());
    EXPECT_EQ(src(&SM::SoundAudioSource).clip, mgr->windowAppearSound);
}

// ---------------------------------------------------------------- stopping

TEST_F(SoundManagerTest, Sound11StopsWhateverAnyNumberStartedOnTheMainSource) {
    makeManager();
    mgr->PlaySound(3); // on SoundAudioHit1, which 11 must leave alone
    for (int n : {0, 1, 2, 4, 5, 6, 7, 8, 9, 10, 39, 43}) {
        SCOPED_TRACE(n);
        mgr->PlaySound(n);
        // Sounds 10 and 43 start only after 1 s; without this wait there would be nothing for 11
        // to stop.
        rt.advance(1.1);
        ASSERT_TRUE(src(&SM::SoundAudioSource).isPlaying());
        mgr->PlaySound(11);
        EXPECT_FALSE(src(&SM::SoundAudioSource).isPlaying());
        EXPECT_EQ(mgr->mSoundCurrentID, 11);
        EXPECT_EQ(mgr->mSoundPreviousID, n);
    }
    EXPECT_TRUE(src(&SM::SoundAudioHit1).isPlaying());
}

TEST_F(SoundManagerTest, EachStopNumberStopsOnlyItsOwnSource) {
    makeManager();
    struct Case { int id; SourceField stopped; };
    for (const Case& c : {Case{11, &SM::SoundAudioSource}, Case{37, &SM::SoundAudioSourceAnimal},
                          Case{38, &SM::SoundAudioDeath}}) {
        SCOPED_TRACE(c.id);
        // All four sources are started again for each case, because the previous case stopped one
        // of them.
        for (const NamedSource& s : kSources) {
            src(s.field).clip = longClip("busy");
            src(s.field).play();
        }
        mgr->PlaySound(c.id);
        rt.runFrames(1);
        for (const NamedSource& s : kSources) EXPECT_EQ(src(s.field).isPlaying(), s.field != c.stopped) << s.name;
    }
}

// ---------------------------------------------------------------- delays in game time

TEST_F(SoundManagerTest, DelayedSoundWaitsForGameTimeSoATinyTimeScaleHoldsItBack) {
    makeManager();
    Time::setTimeScale(0.0001f);
    mgr->PlaySound(10);
    rt.advance(5.0); // many frames, half a millisecond of game time
    EXPECT_TRUE(plays().empty());
    Time::setTimeScale(1.0f);
    // The slowed stretch counted for 0.0005 s, so the total is now about 0.9005 s, still short of
    // 1. The next 0.2 s carries it past.
    rt.advance(0.9);
    EXPECT_TRUE(plays().empty());
    rt.advance(0.2);
    ASSERT_EQ(plays().size(), 1u);
    EXPECT_EQ(plays()[0].clip, "CSTCameraSound");
}

TEST_F(SoundManagerTest, PlaySoundWithDelayAppliesItsLoopFlagAndUsesPitchAsVolume) {
    makeManager();
    auto clip = longClip("custom");
    // The method only returns the routine; startRoutine is what makes it run. The arguments after
    // the clip are the delay, the loop flag and the pitch.
    mgr->startRoutine(mgr->PlaySoundWithDelay(mgr->SoundAudioDeath, clip, 0.5f, true, 0.3f));
    rt.advance(0.4);
    EXPECT_TRUE(plays().empty());
    rt.advance(0.2);
    ASSERT_EQ(plays().size(), 1u);
    EXPECT_EQ(plays()[0].sourceObject, "SoundAudioDeath");
    EXPECT_FLOAT_EQ(plays()[0].volume, 0.3f);
    EXPECT_TRUE(plays()[0].loop);
    AudioSource& s = src(&SM::SoundAudioDeath);
    EXPECT_EQ(s.clip, clip);
    EXPECT_FLOAT_EQ(s.volume, 0.3f);
    EXPECT_FLOAT_EQ(s.pitch, 1.0f); // the pitch argument never reaches the pitch
    EXPECT_TRUE(s.loop);
}

// ---------------------------------------------------------------- by name, and when parts are missing

TEST_F(SoundManagerTest, PlaySoundAndTheIdsAreReachableByName) {
    makeManager();
    EXPECT_TRUE(mgr->callOperation("PlaySound", {engine::Value(3)}));
    // The text "8" must be converted to the number 8. The result of 1 is the count of components
    // that took the message.
    EXPECT_EQ(obj->sendMessage("PlaySound", engine::Value("8")), 1); // as a script writes it
    ASSERT_EQ(plays().size(), 2u);
    EXPECT_EQ(plays()[0].clip, "DogAttack1Sound");
    EXPECT_EQ(plays()[1].clip, "audioClipCoins");
    engine::Value current, previous;
    ASSERT_TRUE(mgr->readField("mSoundCurrentID", current));
    ASSERT_TRUE(mgr->readField("mSoundPreviousID", previous));
    EXPECT_EQ(current.asInt(), 8);
    EXPECT_EQ(previous.asInt(), 3);
}

// Each case calls PlaySound three times and allows a single warning, which must name the field.
// The id still becomes current although nothing plays or stops.
TEST_F(SoundManagerTest, AMissingSourceOrClipIsSkippedWithOneWarning) {
    makeManager();
    struct Case {
        const char* what;
        int id;
        const char* field;
        std::function<void()> breakIt;
    };
    const Case cases[] = {
        {"clip unset", 0, "buttonClickSound", [&] { mgr->buttonClickSound = nullptr; }},
        {"source removed", 3, "SoundAudioHit1", [&] { engine::destroy(src(&SM::SoundAudioHit1).gameObject()); }},
        {"stop without source", 37, "SoundAudioSourceAnimal", [&] { mgr->SoundAudioSourceAnimal = nullptr; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.breakIt();
        // A destroyed object goes away at the end of the frame, so the source is really gone
        // before the calls below.
        rt.runFrames(1);
        // Created after the break and anew for each case, so it counts only the warnings of these
        // calls.
        LogCapture log;
        for (int i = 0; i < 3; ++i) mgr->PlaySound(c.id);
        rt.runFrames(1);
        EXPECT_EQ(mgr->mSoundCurrentID, c.id);
        ASSERT_EQ(log.warnings().size(), 1u);
        EXPECT_NE(log.warnings()[0].find(c.field), std::string::npos) << log.warnings()[0];
    }
    EXPECT_TRUE(plays().empty());
}

// The request is made while the source exists, so the check has to happen again when the delay
// ends, not just when PlaySound is called.
TEST_F(SoundManagerTest, ASourceRemovedDuringTheDelayIsSkipped) {
    makeManager();
    LogCapture log;
    mgr->PlaySound(10);
    engine::destroy(src(&SM::SoundAudioSource).gameObject());
    rt.advance(1.5);
    EXPECT_TRUE(plays().empty());
    EXPECT_EQ(log.warnings().size(), 1u);
}

// ---------------------------------------------------------------- life of the manager

TEST_F(SoundManagerTest, CreateOnBuildsATaggedManagerWithFourSourcesAndDistinctPlaceholders) {
    makeManager(true);
    EXPECT_EQ(engine::findWithTag(Tags::Sound), obj);
    // Catches two fields that point at one source, which the checks on each field alone might
    // miss.
    std::set<AudioSource*> distinct;
    for (const NamedSource& s : kSources) {
        SCOPED_TRACE(s.name);
        ASSERT_TRUE(mgr->*s.field);
        AudioSource& a = src(s.field);
        distinct.insert(&a);
        EXPECT_EQ(a.gameObject().name(), s.name);
        EXPECT_EQ(a.transform().parent(), &obj->transform());
        EXPECT_FLOAT_EQ(a.spatialBlend, 0.0f);
        EXPECT_FALSE(a.isPlaying());
    }
    EXPECT_EQ(distinct.size(), 4u);
    // Compares the sample data itself, so two placeholders with different names but the same sound
    // would make the set smaller than kClips.
    std::set<std::vector<float>> sounds;
    for (const NamedClip& c : kClips) {
        SCOPED_TRACE(c.name);
        const auto& clip = mgr->*c.field;
        ASSERT_TRUE(clip);
        EXPECT_EQ(clip->name(), c.name);
        EXPECT_GT(clip->length(), 0.0);
        sounds.insert(clip->samples());
    }
    EXPECT_EQ(sounds.size(), std::size(kClips));
}

TEST_F(SoundManagerTest, SurvivesASceneLoadWithItsSources) {
    rt.registerScene("A", [&] {
        obj = &GameObject::create("SoundManager");
        mgr = &SoundManager::createOn(*obj);
        GameObject::create("Crate");
    });
    rt.registerScene("B", [] { GameObject::create("Arena"); });
    rt.loadSceneNow("A");
    rt.loadScene("B");
    // loadScene takes effect with the next frame, unlike loadSceneNow.
    rt.runFrames(1);

    ASSERT_EQ(rt.activeScene(), "B");
    // The crate shows that scene A was really torn down, so the manager was kept on purpose and
    // not left over with everything else.
    EXPECT_EQ(rt.find("Crate"), nullptr);
    EXPECT_NE(rt.find("Arena"), nullptr);
    ASSERT_EQ(engine::findObjectOfType<SoundManager>(), mgr);
    EXPECT_EQ(engine::findWithTag(Tags::Sound), obj);
    for (const NamedSource& s : kSources) EXPECT_TRUE(mgr->*s.field) << s.name;
    // Live references alone would not prove the sources still work, so one sound is played through
    // them.
    mgr->PlaySound(0);
    ASSERT_EQ(plays().size(), 1u);
    EXPECT_EQ(plays()[0].clip, "buttonClickSound");
}

TEST_F(SoundManagerTest, FlushesTheSavedKeysWhenItStarts) {
    support::TempDir tmp;
    const fs::path& dir = tmp.path;
    {
        std::string error;
        auto store = engine::KeyStore::open((dir / "keys.db").string(), &error);
        ASSERT_TRUE(store) << error;
        Prefs::use(store.get());
        Prefs::setInt("Coins", 500);
        const fs::path wal = dir / "keys.db-wal";
        ASSERT_GT(fs::file_size(wal), 0u); // the write waits in the log until a flush

        // Built without makeManager, which would run the first frame at once; the log must be
        // checked between the build and the start.
        rt.build([&] { mgr = &SoundManager::createOn(GameObject::create("SoundManager")); });
        EXPECT_GT(fs::file_size(wal), 0u) << "flushed before start";
        rt.runFrames(1);
        EXPECT_EQ(fs::file_size(wal), 0u) << "not flushed at start";
        EXPECT_EQ(Prefs::getInt("Coins"), 500);
        // Prefs was handed a raw pointer, and the store is destroyed at the end of this block,
        // before TearDown runs. Letting go of it here keeps Prefs from using a dead store.
        Prefs::resetForTests();
    }
}

// ---------------------------------------------------------------- rocket

TEST_F(SoundManagerTest, RocketPlaysItsClipsOnItsOwnSourceEvenWithSoundOff) {
    // RocketSound does not look at the switch that silences PlaySound, so both clips must play
    // below.
    switchSoundOff();
    RocketSound* rocket = nullptr;
    rt.build([&] { rocket = &RocketSound::createOn(GameObject::create("Rocket")); });
    AudioSource* own = rocket->getComponent<AudioSource>();
    ASSERT_NE(own, nullptr);
    ASSERT_TRUE(rocket->RocketLaunchSound && rocket->RocketBlastSound);
    EXPECT_NE(rocket->RocketLaunchSound->samples(), rocket->RocketBlastSound->samples());

    rocket->RocketLaunchSoundPlay();
    EXPECT_EQ(own->clip, rocket->RocketLaunchSound);
    EXPECT_TRUE(own->isPlaying());
    // Reached by name, and on the same source: the blast clip takes the place of the launch clip.
    EXPECT_EQ(rocket->gameObject().sendMessage("RocketBlastSoundPlay"), 1);
    EXPECT_EQ(own->clip, rocket->RocketBlastSound);
    EXPECT_TRUE(own->isPlaying());

    ASSERT_EQ(plays().size(), 2u);
    EXPECT_EQ(plays()[0].clip, "RocketLaunchSound");
    EXPECT_EQ(plays()[1].clip, "RocketBlastSound");
    EXPECT_EQ(plays()[1].sourceObject, "Rocket");
}

TEST_F(SoundManagerTest, RocketWithoutASourceWarnsOnce) {
    // Added directly instead of through createOn, which is what would have supplied the
    // AudioSource. The single warning covers both play methods together.
    auto& rocket = GameObject::create("Rocket").addComponent<RocketSound>();
    rocket.RocketLaunchSound = longClip("launch");
    LogCapture log;
    rocket.RocketLaunchSoundPlay();
    rocket.RocketBlastSoundPlay();
    EXPECT_EQ(log.warnings().size(), 1u);
    EXPECT_TRUE(plays().empty());
}

} // namespace
