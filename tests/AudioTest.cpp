/*
 * Checks the audio engine from clips and synthesised sounds through sources to the final mix, with
 * no sound device. Most source tests drive a Runtime whose AudioSystem holds a silent backend:
 * play requests are read from its records, and playback moves on as the test advances the clock.
 * What a listener would hear is read by running a frame and then pulling samples from the system's
 * mixer. Clips of one constant value make those samples equal to value times gain, so volume,
 * distance and panning can be checked as plain products. The headless tests run one script on two
 * backends and compare everything it leaves readable.
 */
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/ClipSynth.h"
#include "engine/audio/SilentBackend.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <cmath>
#include <functional>
#include <stdexcept>
#include <thread>
#include <vector>

using engine::AudioClip;
using engine::AudioListener;
using engine::AudioMixer;
using engine::AudioRolloff;
using engine::AudioSource;
using engine::AudioSystem;
using engine::ClipSynth;
using engine::GameObject;
using engine::PlayRecord;
using engine::Time;
using engine::Vector3;

namespace {

// A constant clip: the mixer's output then reads the applied gain directly.
std::shared_ptr<AudioClip> dcClip(const std::string& name, double seconds, float value = 0.5f, int rate = 1000) {
    // Rounded, not truncated, so a length that binary fractions miss by a hair does not lose a
    // frame. At the default 1000 Hz a frame lasts a millisecond: 0.5 s gives 500 samples.
    std::vector<float> samples(static_cast<size_t>(std::lround(seconds * rate)), value);
    return AudioClip::create(name, std::move(samples), 1, rate);
}

// Looks at neighbouring pairs in the half-open range [from, to). Zero counts as positive, so 1, 0,
// -1 is one change and a wave that only touches zero from above adds none.
int signChanges(const std::vector<float>& s, size_t from, size_t to) {
    int n = 0;
    for (size_t i = from + 1; i < to; ++i)
        if ((s[i - 1] < 0) != (s[i] < 0)) ++n;
    return n;
}

// The largest distance from zero on either side; an empty clip gives 0.
float peak(const std::vector<float>& s) {
    float p = 0;
    for (float v : s) p = std::max(p, std::abs(v));
    return p;
}

// Interleaved output: frame k has its left sample at 2k and its right at 2k + 1. Silence means
// exact zeros, with no tolerance, so even a faint leftover voice fails.
struct Stereo {
    std::vector<float> buf;
    float left(int frame) const { return buf[2 * frame]; }
    float right(int frame) const { return buf[2 * frame + 1]; }
    bool silent() const {
        return std::all_of(buf.begin(), buf.end(), [](float v) { return v == 0.0f; });
    }
};

// Rendering also moves the mixer's voices on, so two calls in a row return consecutive stretches
// of sound, not the same one twice. The default rate equals that of dcClip, which makes one output
// frame one clip frame at pitch 1.
Stereo render(AudioMixer& mixer, int frames, int rate = 1000) {
    Stereo s{std::vector<float>(static_cast<size_t>(frames) * 2, 0.77f)}; // garbage the mixer must overwrite
    mixer.render(s.buf.data(), frames, rate);
    return s;
}

// ---------------------------------------------------------------- clips

TEST(AudioClipTest, LengthAndFramesCountFramesNotSamples) {
    // Frames are samples divided by channels, and seconds are frames divided by rate: 1000 stereo
    // samples at 1000 Hz are 500 frames and 0.5 s. An empty clip is legal and has length 0.
    struct Case { size_t samples; int channels; int rate; int frames; double seconds; };
    for (const Case& c : {Case{1000, 1, 1000, 1000, 1.0}, Case{1000, 2, 1000, 500, 0.5},
                          Case{22050, 1, 44100, 22050, 0.5}, Case{0, 2, 44100, 0, 0.0}}) {
        SCOPED_TRACE(testing::Message() << c.samples << " samples, " << c.channels << " ch, " << c.rate << " Hz");
        AudioClip clip("c", std::vector<float>(c.samples), c.channels, c.rate);
        EXPECT_EQ(clip.frames(), c.frames);
        EXPECT_DOUBLE_EQ(clip.length(), c.seconds);
    }
}

// The arguments are frame, then channel, so stereo frame 1 starts at the third value. Asking a
// mono clip for channel 1 gives its single channel again, which lets stereo code read it without a
// special case.
TEST(AudioClipTest, SampleReadsItsChannelAndMonoAnswersBoth) {
    AudioClip stereo("s", {0.1f, -0.2f, 0.3f, -0.4f}, 2, 100);
    EXPECT_FLOAT_EQ(stereo.sample(1, 0), 0.3f);
    EXPECT_FLOAT_EQ(stereo.sample(1, 1), -0.4f);
    AudioClip mono("m", {0.1f, 0.6f}, 1, 100);
    EXPECT_FLOAT_EQ(mono.sample(1, 0), 0.6f);
    EXPECT_FLOAT_EQ(mono.sample(1, 1), 0.6f);
}

TEST(AudioClipTest, RejectsImpossibleFormats) {
    struct Case { size_t samples; int channels; int rate; };
    // In order: no channels, more than two channels, a zero rate, a negative rate, and three
    // samples that cannot fill whole stereo frames.
    for (const Case& c : {Case{10, 0, 100}, Case{10, 3, 100}, Case{10, 1, 0}, Case{10, 1, -5}, Case{3, 2, 100}}) {
        SCOPED_TRACE(testing::Message() << c.samples << " samples, " << c.channels << " ch, " << c.rate << " Hz");
        EXPECT_THROW(AudioClip("bad", std::vector<float>(c.samples), c.channels, c.rate), std::invalid_argument);
    }
}

// Synthesised clips are made from a recipe on first read: a headless match, which plays by
// name and length only, never pays for the samples.
TEST(AudioClipTest, ARecipeClipKnowsItsLengthAtOnceAndMakesItsSamplesOnceOnFirstRead) {
    // Atomic because either of the two threads below may be the one that runs the recipe.
    std::atomic<int> made{0};
    auto clip = AudioClip::createLazy("lazy", 300, 2, 100, [&] {
        ++made;
        return std::vector<float>(600, 0.25f);
    });
    // Length and frame count come from the numbers given at creation, so asking for them must
    // leave the recipe unrun.
    EXPECT_EQ(clip->frames(), 300);
    EXPECT_DOUBLE_EQ(clip->length(), 3.0);
    EXPECT_EQ(made.load(), 0);
    // First reads from two threads at once (a device thread and the main one): made once.
    std::thread other([&] { EXPECT_FLOAT_EQ(clip->sample(299, 1), 0.25f); });
    EXPECT_EQ(clip->samples().size(), 600u);
    // Joined before the count is read, so both first reads are over and a second run of the recipe
    // could not slip past the check.
    other.join();
    EXPECT_FLOAT_EQ(clip->sample(0, 0), 0.25f);
    EXPECT_EQ(made.load(), 1);

    // A recipe that miscounts cannot make frames() lie.
    auto shortClip = AudioClip::createLazy("short", 4, 1, 100, [] { return std::vector<float>{1, 1}; });
    // The recipe returned two samples for a clip of four frames. The missing ones are filled with
    // zeros, so frames() and samples() still agree. A bad channel count or a negative length is
    // refused at creation, before any recipe runs.
    EXPECT_EQ(shortClip->samples(), (std::vector<float>{1, 1, 0, 0}));
    EXPECT_THROW(AudioClip::createLazy("bad", 4, 3, 100, [] { return std::vector<float>{}; }), std::invalid_argument);
    EXPECT_THROW(AudioClip::createLazy("bad", -1, 1, 100, [] { return std::vector<float>{}; }), std::invalid_argument);
}

// A headless match with the game's sounds plays, stops and loops them without one sample made.
TEST(AudioClipTest, SynthesisedClipsAreNotMadeByPlayingThemHeadless) {
    engine::Runtime rt;
    rt.addSystem<AudioSystem>();
    auto clip = ClipSynth::tone("beep", 440, 0.1f);
    AudioSource* s = nullptr;
    rt.build([&] {
        s = &GameObject::create("S").addComponent<AudioSource>();
        s->clip = clip;
        s->loop = true;
    });
    s->play();
    s->playOneShot(ClipSynth::noiseBurst("hit", 0.05f));
    rt.runFrames(30);
    EXPECT_TRUE(s->isPlaying());
    // 0.1 s at the synthesiser's 44100 Hz. The order from here on matters: madeSamples() has to be
    // asked before samples(), because that read is what makes them.
    EXPECT_EQ(clip->frames(), 4410);
    EXPECT_FALSE(clip->madeSamples());
    EXPECT_EQ(clip->samples().size(), 4410u);
    EXPECT_TRUE(clip->madeSamples());
}

// ---------------------------------------------------------------- synthesis

TEST(ClipSynthTest, EveryGeneratorIsDeterministicAudibleAndOfTheAskedLength) {
    using W = ClipSynth::Wave;
    struct Case {
        const char* what;
        std::function<std::shared_ptr<AudioClip>()> make;
        double seconds;
    };
    // The arpeggio's duration is per note, so three notes of 0.1 s last 0.3 s; the other durations
    // cover the whole clip.
    const Case cases[] = {
        {"tone", [] { return ClipSynth::tone("t", 440, 0.3f, W::Square); }, 0.3},
        {"sweep", [] { return ClipSynth::sweep("s", 200, 1200, 0.25f, W::Saw); }, 0.25},
        {"noise", [] { return ClipSynth::noiseBurst("n", 0.2f, 42); }, 0.2},
        {"chord", [] { return ClipSynth::chord("c", {261.6f, 329.6f, 392.0f}, 0.4f, W::Triangle); }, 0.4},
        {"arpeggio", [] { return ClipSynth::arpeggio("a", {440, 550, 660}, 0.1f); }, 0.3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Two separate calls, compared sample by sample, so a generator that kept random state
        // between calls would fail. The length may be off by one sample period, since a duration
        // seldom falls on a whole frame.
        auto a = c.make(), b = c.make();
        EXPECT_EQ(a->samples(), b->samples());
        EXPECT_NEAR(a->length(), c.seconds, 1.0 / a->sampleRate());
        EXPECT_EQ(a->channels(), 1);
        float p = peak(a->samples());
        EXPECT_GT(p, 0.1f);
        EXPECT_LE(p, 0.5f + 1e-5f); // never above the default amplitude
        EXPECT_LT(std::abs(a->samples().back()), 0.01f); // released, so no click at the end
    }
}

TEST(ClipSynthTest, NoiseDependsOnItsSeed) {
    EXPECT_NE(ClipSynth::noiseBurst("n", 0.1f, 1)->samples(), ClipSynth::noiseBurst("n", 0.1f, 2)->samples());
}

TEST(ClipSynthTest, ToneRepeatsAtItsFrequencyForEveryWave) {
    using W = ClipSynth::Wave;
    ClipSynth::Envelope flat{0, 0, 1, 0};
    // The clip lasts one second, so the count of sign changes needs no scaling: 440 Hz should give
    // 880. The tolerance of 3 leaves room for a crossing gained or lost at the two ends.
    struct Case { W wave; float hz; };
    for (const Case& c : {Case{W::Sine, 440}, Case{W::Square, 220}, Case{W::Triangle, 1000}, Case{W::Saw, 300}}) {
        SCOPED_TRACE(testing::Message() << "wave " << static_cast<int>(c.wave) << " at " << c.hz);
        auto clip = ClipSynth::tone("t", c.hz, 1.0f, c.wave, flat);
        // Every wave changes sign twice a cycle.
        EXPECT_NEAR(signChanges(clip->samples(), 0, clip->samples().size()), 2 * c.hz, 3);
    }
}

TEST(ClipSynthTest, SweepGlidesFromItsFirstFrequencyToItsLast) {
    ClipSynth::Envelope flat{0, 0, 1, 0};
    struct Case { float from, to; };
    for (const Case& c : {Case{200, 2000}, Case{2000, 200}}) {
        SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
        auto clip = ClipSynth::sweep("s", c.from, c.to, 1.0f, ClipSynth::Wave::Sine, flat);
        const auto& s = clip->samples();
        // A tenth of the one-second clip is 0.1 s, so dividing a count by 0.1 gives changes per
        // second. The 20 percent band also fixes the shape of the glide: from 200 to 2000 Hz,
        // equal ratios in equal times average about 225 Hz over the first tenth and pass, while a
        // straight line averages 290 Hz, above the limit of 240.
        size_t tenth = s.size() / 10;
        // Over the first and last tenth the frequency is still near its end value.
        EXPECT_NEAR(signChanges(s, 0, tenth) / 0.1, 2 * c.from, 2 * c.from * 0.2);
        EXPECT_NEAR(signChanges(s, s.size() - tenth, s.size()) / 0.1, 2 * c.to, 2 * c.to * 0.2);
    }
}

// ---------------------------------------------------------------- sources

class AudioSourceTest : public testing::Test {
protected:
    // Declaration order is load-bearing: members are initialised from top to bottom, the system is
    // added to this runtime, and the recorder is then taken from the system.
    engine::Runtime rt;
    AudioSystem& sys = rt.addSystem<AudioSystem>();
    engine::SilentBackend& rec = *sys.silentBackend();

    // Clip and settings are put on inside the build callback, so a setup that sets playOnAwake
    // takes effect when the source comes alive. Setting it on the returned source would be too
    // late for that first start.
    AudioSource& source(const std::string& name, std::shared_ptr<AudioClip> clip,
                        const std::function<void(AudioSource&)>& setup = {}) {
        AudioSource* s = nullptr;
        rt.build([&] {
            s = &GameObject::create(name).addComponent<AudioSource>();
            s->clip = std::move(clip);
            if (setup) setup(*s);
        });
        return *s;
    }
};

TEST_F(AudioSourceTest, PlayRecordsTheRequestWithItsSettingsAndClocks) {
    // Set before the clock moves, so that one real second adds only 0.5 s of game time. The
    // record's two clocks then differ, and a mix-up between them would show.
    Time::setTimeScale(0.5f);
    rt.advance(1.0);
    auto& s = source("Horn", dcClip("beep", 1.0), [](AudioSource& a) {
        a.volume = 0.7f;
        a.pitch = 1.5f;
        a.loop = true;
    });
    s.play();
    ASSERT_EQ(rec.plays().size(), 1u);
    const PlayRecord& r = rec.plays()[0];
    EXPECT_EQ(r.clip, "beep");
    EXPECT_EQ(r.sourceObject, "Horn");
    EXPECT_FLOAT_EQ(r.volume, 0.7f);
    EXPECT_FLOAT_EQ(r.pitch, 1.5f);
    EXPECT_TRUE(r.loop);
    EXPECT_NEAR(r.gameTime, 0.5, 1e-4);
    EXPECT_NEAR(r.realTime, 1.0, 1e-4);
    rec.clearRecords();
    EXPECT_TRUE(rec.plays().empty());
}

// A clip of 0.5 s lasts 0.5 / pitch real seconds: 0.25 s at pitch 2 and 1 s at pitch 0.5. Each
// case looks 0.05 s before and after that end.
TEST_F(AudioSourceTest, NonLoopingSourceStopsAtTheClipsEndSoonerWithHigherPitch) {
    struct Case { float pitch; double stillPlayingAt, stoppedBy; };
    for (const Case& c : {Case{1.0f, 0.45, 0.55}, Case{2.0f, 0.2, 0.3}, Case{0.5f, 0.95, 1.05}}) {
        SCOPED_TRACE(testing::Message() << "pitch " << c.pitch);
        auto& s = source("S", dcClip("half", 0.5), [&](AudioSource& a) { a.pitch = c.pitch; });
        s.play();
        rt.advance(c.stillPlayingAt);
        EXPECT_TRUE(s.isPlaying());
        // time() is a position in the clip, not time elapsed: after 0.2 s at pitch 2 it reads 0.4.
        // Once the clip has ended it reads 0 again, as after a stop.
        EXPECT_NEAR(s.time(), c.stillPlayingAt * c.pitch, 1e-3);
        rt.advance(c.stoppedBy - c.stillPlayingAt);
        EXPECT_FALSE(s.isPlaying());
        EXPECT_FLOAT_EQ(s.time(), 0.0f);
    }
}

TEST_F(AudioSourceTest, LoopingSourceWrapsWithoutAskingAgain) {
    auto& s = source("S", dcClip("half", 0.5), [](AudioSource& a) { a.loop = true; });
    s.play();
    rt.advance(1.2);
    EXPECT_TRUE(s.isPlaying());
    // 1.2 s into a clip of 0.5 s is two full turns and 0.2 s. Wrapping is not a new request, so
    // the single play record stays alone.
    EXPECT_NEAR(s.time(), 0.2, 1e-3);
    EXPECT_EQ(rec.plays().size(), 1u);
}

TEST_F(AudioSourceTest, PlaybackRunsOnRealTimeWhateverTheTimeScale) {
    for (float scale : {0.0f, 0.0001f, 0.5f, 2.0f}) {
        SCOPED_TRACE(testing::Message() << "time scale " << scale);
        Time::setTimeScale(scale);
        // The runtime is shared by the cases and its game clock keeps running, so the check below
        // uses the difference from here. At scale 0 that difference is nil while the sound still
        // moves on 0.3 s.
        double gameBefore = Time::time();
        auto& s = source("S", dcClip("half", 0.5));
        s.play();
        rt.advance(0.3);
        EXPECT_NEAR(Time::time() - gameBefore, 0.3 * scale, 1e-3); // the scale did apply
        EXPECT_TRUE(s.isPlaying());
        EXPECT_NEAR(s.time(), 0.3, 1e-3);
        // Brings the total to 0.6 s, past the clip's 0.5 s end, whatever the game clock did.
        rt.advance(0.3);
        EXPECT_FALSE(s.isPlaying());
    }
}

TEST_F(AudioSourceTest, PauseHoldsThePositionStopRewindsAndPlayRestarts) {
    auto& s = source("S", dcClip("long", 2.0));
    s.play();
    rt.advance(0.2);
    s.pause();
    EXPECT_FALSE(s.isPlaying());
    EXPECT_TRUE(s.isPaused());
    // The half second spent paused must not count: 0.2 s before the pause and 0.1 s after it make
    // the 0.3 s read below.
    rt.advance(0.5);
    EXPECT_NEAR(s.time(), 0.2, 1e-3);
    s.unPause();
    rt.advance(0.1);
    EXPECT_TRUE(s.isPlaying());
    EXPECT_NEAR(s.time(), 0.3, 1e-3);

    // Called while the source is already playing: it goes back to the start instead of being
    // ignored, and it is recorded as a new request.
    s.play();
    EXPECT_FLOAT_EQ(s.time(), 0.0f);
    rt.advance(0.1);
    s.stop();
    EXPECT_FALSE(s.isPlaying());
    EXPECT_FLOAT_EQ(s.time(), 0.0f);
    rt.advance(0.1);
    EXPECT_FALSE(s.isPlaying());
    EXPECT_FLOAT_EQ(s.time(), 0.0f);
    // Two calls to play(), two records; unPause() resumes the old request and adds none.
    EXPECT_EQ(rec.plays().size(), 2u);
}

TEST_F(AudioSourceTest, PlayWithoutAClipPlaysAndRecordsNothing) {
    auto& s = source("S", nullptr);
    s.play();
    EXPECT_FALSE(s.isPlaying());
    EXPECT_TRUE(rec.plays().empty());
}

TEST_F(AudioSourceTest, AssigningAnotherClipStopsTheOnePlaying) {
    auto& s = source("S", dcClip("first", 2.0));
    s.play();
    s.clip = dcClip("second", 2.0);
    // Checked at once and again after a frame, so the stop neither waits for the next step nor is
    // undone by it. The mixer must be left without a voice, or the old clip would still be heard.
    EXPECT_FALSE(s.isPlaying());
    rt.runFrames(1);
    EXPECT_FALSE(s.isPlaying());
    EXPECT_EQ(sys.mixer().voiceCount(), 0u);
}

TEST_F(AudioSourceTest, OneShotPlaysOverTheClipAndEndsOnItsOwn) {
    auto& s = source("Gun", dcClip("engine", 2.0), [](AudioSource& a) {
        a.loop = true;
        a.volume = 0.8f;
    });
    s.play();
    auto shot = dcClip("bang", 0.3);
    // The scale multiplies the source's volume, so the record holds 0.8 * 0.5 = 0.4. The source
    // loops, yet the shot is recorded as not looping.
    s.playOneShot(shot, 0.5f);
    ASSERT_EQ(rec.plays().size(), 2u);
    EXPECT_EQ(rec.plays()[1].clip, "bang");
    EXPECT_EQ(rec.plays()[1].sourceObject, "Gun");
    EXPECT_FLOAT_EQ(rec.plays()[1].volume, 0.4f);
    EXPECT_FALSE(rec.plays()[1].loop);
    EXPECT_EQ(s.clip->name(), "engine");
    // The shot lasts 0.3 s, so it is alive at 0.25 s and gone at 0.35 s, while the looping clip
    // has simply reached 0.35 s.
    rt.advance(0.25);
    EXPECT_EQ(s.oneShotCount(), 1);
    rt.advance(0.1);
    EXPECT_EQ(s.oneShotCount(), 0);
    EXPECT_TRUE(s.isPlaying());
    EXPECT_NEAR(s.time(), 0.35, 1e-3); // the clip went on undisturbed

    // Alone, a one-shot is what keeps the source playing.
    auto& quiet = source("Quiet", nullptr);
    quiet.playOneShot(shot, 1.0f);
    rt.advance(0.25);
    EXPECT_TRUE(quiet.isPlaying());
    rt.advance(0.1);
    EXPECT_FALSE(quiet.isPlaying());
}

TEST_F(AudioSourceTest, PlayOnAwakeStartsWhenEnabledAndHidingStops) {
    auto& on = source("On", dcClip("loop", 1.0), [](AudioSource& a) {
        a.playOnAwake = true;
        a.loop = true;
    });
    auto& off = source("Off", dcClip("loop", 1.0), [](AudioSource& a) { a.loop = true; });
    EXPECT_TRUE(on.isPlaying());
    EXPECT_FALSE(off.isPlaying());
    // Counted before the object is hidden and shown, since showing it again starts the sound
    // afresh.
    ASSERT_EQ(rec.plays().size(), 1u);
    EXPECT_EQ(rec.plays()[0].sourceObject, "On");

    on.gameObject().setActive(false);
    EXPECT_FALSE(on.isPlaying());
    on.gameObject().setActive(true); // enabled again: plays again
    EXPECT_TRUE(on.isPlaying());
    on.setEnabled(false);
    EXPECT_FALSE(on.isPlaying());
}

// Playing is state held by the source, but reaching the end of a clip is worked out by the
// system's step. With no system, a clip of 0.1 s counts as playing until stop() is called.
TEST(AudioSourceWithoutSystemTest, KeepsItsStateSilently) {
    engine::Runtime rt;
    auto& s = GameObject::create("S").addComponent<AudioSource>();
    s.clip = dcClip("c", 0.1);
    s.play();
    s.playOneShot(dcClip("d", 0.1));
    rt.runFrames(30);
    EXPECT_TRUE(s.isPlaying()); // nothing steps it without a system
    s.stop();
    EXPECT_FALSE(s.isPlaying());
}

// ---------------------------------------------------------------- mixing

class AudioMixTest : public AudioSourceTest {
protected:
    // Yaw turns the listener about the vertical axis: 0 faces +Z and 90 faces +X. The camera stays
    // in the scene until the caller destroys it, which a test that places several must do between
    // cases.
    GameObject& listenerAt(Vector3 p, float yawDeg = 0) {
        GameObject& cam = GameObject::create("Camera");
        cam.addComponent<AudioListener>();
        cam.transform().setPosition(p);
        cam.transform().setEulerAngles({0, yawDeg, 0});
        return cam;
    }
};

TEST_F(AudioMixTest, SilenceWhenNothingPlays) {
    auto rendersSilence = [&] {
        rt.runFrames(1);
        return render(sys.mixer(), 256).silent();
    };
    EXPECT_TRUE(rendersSilence()) << "no source";
    auto& s = source("S", dcClip("c", 0.2));
    EXPECT_TRUE(rendersSilence()) << "a source that was never played";
    s.play();
    rt.advance(0.3);
    EXPECT_TRUE(rendersSilence()) << "a source whose clip ended";
    // Looping rules out the clip having run out, so the silence checked next can only come from
    // the pause.
    s.loop = true;
    s.play();
    s.pause();
    EXPECT_TRUE(rendersSilence()) << "a paused source";
}

TEST_F(AudioMixTest, SoundWhilePlayingAndSilenceOnceStopped) {
    auto& s = source("S", dcClip("c", 2.0));
    s.play();
    rt.runFrames(1);
    Stereo out = render(sys.mixer(), 128);
    // First, middle and last frame on both sides, so a gain that ramps in or fades out across the
    // buffer would be seen. The source is not placed in space and needs no listener.
    for (int k : {0, 64, 127}) {
        EXPECT_FLOAT_EQ(out.left(k), 0.5f);
        EXPECT_FLOAT_EQ(out.right(k), 0.5f);
    }
    s.stop();
    rt.runFrames(1);
    EXPECT_TRUE(render(sys.mixer(), 128).silent());
}

TEST_F(AudioMixTest, SourcesAndOneShotsAddUpAndTheSumIsClipped) {
    auto& a = source("A", dcClip("a", 2.0, 0.3f));
    auto& b = source("B", dcClip("b", 2.0, 0.2f), [](AudioSource& s) { s.volume = 0.5f; });
    a.play();
    b.play();
    b.playOneShot(dcClip("shot", 1.0, 0.4f), 0.5f); // 0.4 * 0.5 volume * 0.5 scale
    rt.runFrames(1);
    EXPECT_NEAR(render(sys.mixer(), 8).left(3), 0.3f + 0.1f + 0.1f, 1e-6);

    // The first two sources already add up to 0.5, so 0.9 more makes 1.4, which has to be held at
    // 1.0 on both channels.
    auto& loud = source("Loud", dcClip("loud", 2.0, 0.9f));
    loud.play();
    rt.runFrames(1);
    Stereo out = render(sys.mixer(), 8);
    EXPECT_FLOAT_EQ(out.left(3), 1.0f);
    EXPECT_FLOAT_EQ(out.right(3), 1.0f);
}

TEST_F(AudioMixTest, DistanceAttenuatesA3DSourceByItsRolloff) {
    struct Case { AudioRolloff rolloff; float blend, minD, maxD, distance, gain; };
    // Logarithmic gain is minDistance / distance, full inside minDistance: 1 / 4 = 0.25. Linear
    // gain falls evenly between the two distances: (11 - 6) / (11 - 1) = 0.5. Blend mixes the flat
    // 2D gain with the 3D one: 0.5 * 1 + 0.5 * 0.25 = 0.625.
    const Case cases[] = {
        {AudioRolloff::Logarithmic, 1, 1, 50, 0.5f, 1.0f},
        {AudioRolloff::Logarithmic, 1, 1, 50, 2, 0.5f},
        {AudioRolloff::Logarithmic, 1, 1, 50, 4, 0.25f},
        {AudioRolloff::Logarithmic, 1, 1, 50, 100, 0.02f}, // held at its value at maxDistance
        {AudioRolloff::Logarithmic, 0.5f, 1, 50, 4, 0.625f},
        {AudioRolloff::Logarithmic, 0, 1, 50, 400, 1.0f},  // 2D ignores distance
        {AudioRolloff::Linear, 1, 1, 11, 6, 0.5f},
        {AudioRolloff::Linear, 1, 1, 11, 11, 0.0f},
        {AudioRolloff::Linear, 1, 1, 11, 30, 0.0f},
    };
    const Vector3 ear{5, 2, -3}; // away from the origin, so the listener's place must count
    listenerAt(ear);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.rolloff == AudioRolloff::Linear ? "linear" : "log") << " blend "
                                        << c.blend << " at " << c.distance);
        auto& s = source("S", dcClip("c", 2.0), [&](AudioSource& a) {
            a.rolloff = c.rolloff;
            a.spatialBlend = c.blend;
            a.minDistance = c.minD;
            a.maxDistance = c.maxD;
        });
        s.transform().setPosition(ear + Vector3{0, 0, c.distance}); // straight ahead: no panning
        s.play();
        rt.runFrames(1);
        Stereo out = render(sys.mixer(), 16);
        EXPECT_NEAR(out.left(8), 0.5f * c.gain, 1e-5);
        EXPECT_NEAR(out.right(8), 0.5f * c.gain, 1e-5);
        // The clip is 2 s long, so a source left alive would add its sound to the next case's
        // reading. The frame that follows lets the removal take effect.
        engine::destroy(s.gameObject());
        rt.runFrames(1);
    }
}

TEST_F(AudioMixTest, A3DSourceIsPannedTowardItsSideOfTheListener) {
    enum Side { Left, Centre, Right };
    // An off-side source is silent in the far ear and keeps its full 0.5 in the near one; a
    // centred source has 0.5 in both. Panning thus only takes away and does not boost a side.
    struct Case { float listenerYaw; Side heard; };
    // The source sits at +X: right of an unturned listener, ahead of one turned right.
    for (const Case& c : {Case{0, Right}, Case{180, Left}, Case{90, Centre}}) {
        SCOPED_TRACE(testing::Message() << "listener yaw " << c.listenerYaw);
        GameObject& cam = listenerAt({0, 0, 0}, c.listenerYaw);
        auto& s = source("S", dcClip("c", 2.0), [](AudioSource& a) { a.spatialBlend = 1; });
        s.transform().setPosition({1, 0, 0});
        s.play();
        rt.runFrames(1);
        Stereo out = render(sys.mixer(), 16);
        EXPECT_NEAR(out.left(4), c.heard == Right ? 0.0f : 0.5f, 1e-5);
        EXPECT_NEAR(out.right(4), c.heard == Left ? 0.0f : 0.5f, 1e-5);
        engine::destroy(cam);
        engine::destroy(s.gameObject());
        rt.runFrames(1);
    }
}

TEST(AudioMixerTest, RendersAtAnyRateAndPitchAndContinuesBetweenCalls) {
    std::vector<float> ramp(1000);
    // Each sample holds its own frame number divided by 1000, so an output value tells directly
    // which place in the clip was read.
    for (int i = 0; i < 1000; ++i) ramp[i] = i / 1000.0f;
    auto clip = AudioClip::create("ramp", ramp, 1, 1000);
    // Clip frames passed per output frame are clip rate / output rate * pitch: 1000 / 4000 * 0.5 =
    // 0.125. Steps below 1 land between two frames, where the mixer has to interpolate; on a ramp
    // the expected value is then still exact.
    struct Case { int rate; float pitch; double clipFramesPerOutput; };
    for (const Case& c : {Case{1000, 1, 1}, Case{2000, 1, 0.5}, Case{1000, 2, 2}, Case{4000, 0.5f, 0.125}}) {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz, pitch " << c.pitch);
        AudioMixer m;
        AudioMixer::Voice v;
        v.clip = clip;
        v.position = 0.1; // frame 100 of the ramp
        v.pitch = c.pitch;
        m.setVoices({v});
        Stereo first = render(m, 10, c.rate);
        Stereo second = render(m, 10, c.rate);
        for (int k = 0; k < 10; ++k) {
            EXPECT_NEAR(first.left(k), (100 + k * c.clipFramesPerOutput) / 1000.0, 1e-5);
            // The second buffer goes on at output frame 10, so a mixer that restarted or lost a
            // fraction of a frame between calls would fail here.
            EXPECT_NEAR(second.left(k), (100 + (10 + k) * c.clipFramesPerOutput) / 1000.0, 1e-5);
        }
    }
}

TEST(AudioMixerTest, DropsVoicesAtTheirEndUnlessLooping) {
    auto clip = dcClip("c", 0.01); // 10 frames at 1000 Hz
    AudioMixer m;
    AudioMixer::Voice once, looped;
    once.clip = looped.clip = clip;
    looped.loop = true;
    // Both voices share one clip, so each must keep its own position. In a buffer of 15 frames the
    // clip ends at frame 10: the plain voice stops there and is dropped by the end of the call,
    // while the looping one wraps within the same buffer.
    m.setVoices({once, looped});
    Stereo out = render(m, 15);
    EXPECT_FLOAT_EQ(out.left(5), 1.0f);  // both
    EXPECT_FLOAT_EQ(out.left(12), 0.5f); // the looping one only
    EXPECT_EQ(m.voiceCount(), 1u);
    m.clear();
    EXPECT_TRUE(render(m, 15).silent());
}

// ---------------------------------------------------------------- headless

// The silent recorder, but as if a device pulled its mix: voices are set up every frame.
class PulledRecorder : public engine::SilentBackend {
public:
    // The one answer in which this backend differs from the plain recorder, so a difference
    // between the two traces can come from nothing else.
    bool discardsOutput() const override { return false; }
};

// What a run leaves readable: the play records, each source's state frame by frame, and the
// mix when someone asks for it.
std::vector<std::string> headlessTrace(std::unique_ptr<engine::SilentBackend> backend) {
    std::vector<std::string> trace;
    engine::Runtime rt;
    // Taken before the move below, which leaves the unique_ptr empty. The system then owns the
    // backend, so the records have to be read while the runtime is still alive, before this
    // function returns.
    engine::SilentBackend* rec = backend.get();
    AudioSystem& sys = rt.addSystem<AudioSystem>(std::move(backend));
    GameObject& cam = GameObject::create("Camera");
    cam.addComponent<AudioListener>();
    cam.transform().setPosition({2, 0, 0});
    AudioSource* engineSound = nullptr;
    AudioSource* horn = nullptr;
    rt.build([&] {
        engineSound = &GameObject::create("Engine").addComponent<AudioSource>();
        engineSound->clip = dcClip("engine", 0.5, 0.4f);
        engineSound->loop = true;
        engineSound->spatialBlend = 1;
        engineSound->playOnAwake = true;
        horn = &GameObject::create("Horn").addComponent<AudioSource>();
        horn->clip = dcClip("horn", 0.2, 0.3f);
    });
    auto bang = dcClip("bang", 0.15, 0.6f);
    // A fixed script of 90 frames, 1.5 s in all. Each change is made before its frame is stepped,
    // so the line written for that frame already shows it.
    for (int f = 0; f < 90; ++f) {
        if (f == 5) horn->play();
        if (f == 10) engineSound->playOneShot(bang, 0.5f);
        if (f == 20) engineSound->pitch = 1.5f;
        if (f == 30) engineSound->pause();
        if (f == 40) engineSound->unPause();
        if (f == 50) horn->playOneShot(bang);
        if (f == 60) engineSound->transform().setPosition({-3, 0, 1});
        if (f == 70) engineSound->stop();
        rt.frame(1.0f / 60.0f);
        char line[160];
        std::snprintf(line, sizeof line, "%d: engine %d %.4f %d horn %d %.4f %d", f, engineSound->isPlaying(),
                      engineSound->time(), engineSound->oneShotCount(), horn->isPlaying(), horn->time(),
                      horn->oneShotCount());
        trace.push_back(line);
        // Pulls the mix at frames 7, 22, 37, 52, 67 and 82. Frame 37 falls in the engine's pause
        // and 82 after its stop, both silent; 52 catches the horn's one-shot, and 67 comes after
        // the engine sound has moved.
        if (f % 15 == 7) {
            Stereo out = render(sys.mixer(), 32);
            std::string mix = "mix";
            // Every eighth of the 32 frames, so four left/right pairs to a line. The silent line
            // in the test below is spelled in this same form and must change along with it.
            for (int k = 0; k < 32; k += 8) mix += " " + std::to_string(out.left(k)) + "/" + std::to_string(out.right(k));
            trace.push_back(mix);
        }
    }
    for (const PlayRecord& p : rec->plays())
        trace.push_back("play " + p.clip + " from " + p.sourceObject + " vol " + std::to_string(p.volume) + " pitch " +
                        std::to_string(p.pitch) + " loop " + std::to_string(p.loop) + " at " + std::to_string(p.gameTime));
    return trace;
}

// Headless, nobody hears the mix, so it is only made when asked for; everything a test or a
// script reads stays as it was with voices set up every frame.
TEST(AudioHeadlessTest, MixingOnlyOnRequestLeavesTheRecordedStateAlone) {
    EXPECT_TRUE(engine::SilentBackend().discardsOutput());
    EXPECT_FALSE(PulledRecorder().discardsOutput());
    std::vector<std::string> pulled = headlessTrace(std::make_unique<PulledRecorder>());
    std::vector<std::string> silent = headlessTrace(std::make_unique<engine::SilentBackend>());
    // State lines alone make 90. With six mix lines and four play records the trace comes to 100,
    // so this fails if those extra lines went missing from the run.
    ASSERT_GT(pulled.size(), 90u);
    EXPECT_EQ(silent, pulled);
    // The trace is not trivially equal: sound was heard and records were kept.
    EXPECT_NE(std::find_if(pulled.begin(), pulled.end(), [](const std::string& l) { return l.rfind("play bang", 0) == 0; }),
              pulled.end());
    // A mix line with zero in all four pairs; at least one must differ from it, or two equally
    // mute runs would pass as equal.
    const std::string quiet = "mix 0.000000/0.000000 0.000000/0.000000 0.000000/0.000000 0.000000/0.000000";
    EXPECT_NE(std::find_if(pulled.begin(), pulled.end(),
                           [&](const std::string& l) { return l.rfind("mix", 0) == 0 && l != quiet; }),
              pulled.end());
}

} // namespace

TEST_F(AudioMixTest, MusicAndEffectsFollowTheirOwnVolumesUnderTheMaster) {
    auto& tune = source("Tune", dcClip("tune", 2.0, 0.5f), [](AudioSource& s) { s.music = true; });
    auto& bang = source("Bang", dcClip("bang", 2.0, 0.5f));
    // The wanted value is 0.5 times the master times the volume of the source's own group. In the
    // last case that is 0.5 * 0.5 * 0.4 = 0.1 for the music and 0.5 * 0.5 * 0.8 = 0.2 for the
    // effect.
    struct Case {
        float master, music, effects, wantTune, wantBang;
    } cases[] = {{1, 1, 1, 0.5f, 0.5f}, {1, 0.2f, 1, 0.1f, 0.5f}, {1, 1, 0, 0.5f, 0}, {0.5f, 0.4f, 0.8f, 0.1f, 0.2f}};
    for (const Case& c : cases) {
        sys.setMasterVolume(c.master);
        sys.setMusicVolume(c.music);
        sys.setEffectsVolume(c.effects);
        // One source plays at a time, so the sample read is its gain alone. Setting effects to 0
        // must leave the tune at 0.5, and lowering the music must leave the bang there.
        tune.play();
        bang.stop();
        rt.runFrames(1);
        EXPECT_NEAR(render(sys.mixer(), 8).left(3), c.wantTune, 1e-6) << "music " << c.music;
        tune.stop();
        bang.play();
        rt.runFrames(1);
        EXPECT_NEAR(render(sys.mixer(), 8).left(3), c.wantBang, 1e-6) << "effects " << c.effects;
        bang.stop();
    }
}
