/*
 * Synthesises mono clips from formulas. The public makers work out the frame count at once and
 * hand AudioClip::createLazy a closure holding copies of the arguments, so samples are computed
 * only when the clip asks for them. A tone is a sweep with equal ends, and an arpeggio is a row of
 * such sweeps. Each sample is the amplitude times the envelope gain times a wave or noise value.
 */
#include "engine/audio/ClipSynth.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace engine {
namespace {

// Rounds to the nearest frame, so 0.5 s at 44100 Hz gives 22050. A negative length gives 0, which
// keeps the later casts to size_t in range.
int frameCount(float seconds, int sampleRate) {
    return std::max(0, static_cast<int>(std::lround(static_cast<double>(seconds) * sampleRate)));
}

} // namespace

namespace {

// The envelope fitted to one sound's length, worked out once per clip rather than per sample.
struct EnvelopeShape {
    // Stage lengths in seconds after fitting, except s, the sustain level from 0 to 1.
    float a, d, r, s, total;
    EnvelopeShape(const SynthEnvelope& env, float totalSeconds) : total(totalSeconds) {
        a = std::max(env.attack, 0.0f);
        d = std::max(env.decay, 0.0f);
        r = std::max(env.release, 0.0f);
        float sum = a + d + r;
        // Shrinks the stages together so they fill the sound exactly: 0.005 + 0.05 + 0.05 s in a
        // 0.0525 s sound gives k = 0.5, so 0.0025, 0.025 and 0.025 s. The second test keeps a zero
        // sum out of the division.
        if (sum > total && sum > 0) {
            float k = total / sum;
            a *= k;
            d *= k;
            r *= k;
        }
        s = std::clamp(env.sustain, 0.0f, 1.0f);
    }
    float at(float t) const {
        float level;
        // A zero attack or decay makes its branch unreachable for t from 0 up, so neither division
        // sees a zero.
        if (t < a) level = t / a;
        else if (t < a + d) level = 1.0f - (1.0f - s) * (t - a) / d;
        else level = s;
        float untilEnd = total - t;
        // The release scales whatever level was reached instead of replacing it. With sustain 0.7
        // and a 0.05 s release, the gain 0.025 s before the end is 0.35. The max holds times past
        // the end at zero.
        if (r > 0 && untilEnd < r) level *= std::max(untilEnd, 0.0f) / r;
        return level;
    }
};

} // namespace

// Fits the envelope again on each call, so the sample loops keep one EnvelopeShape instead.
float ClipSynth::envelopeGain(const Envelope& env, float t, float total) { return EnvelopeShape(env, total).at(t); }

float ClipSynth::waveAt(Wave wave, double phase) {
    switch (wave) {
    case Wave::Sine: return static_cast<float>(std::sin(2.0 * std::numbers::pi * phase));
    case Wave::Square: return phase < 0.5 ? 1.0f : -1.0f;
    // Starts at its peak: phase 0 gives 1, 0.25 gives 0 and 0.5 gives -1.
    case Wave::Triangle: return static_cast<float>(4.0 * std::abs(phase - 0.5) - 1.0);
    case Wave::Saw: return static_cast<float>(2.0 * phase - 1.0);
    }
    return 0.0f;
}

namespace {

using Wave = ClipSynth::Wave;

std::vector<float> sweepSamples(int n, float fromHz, float toHz, float seconds, Wave wave, const SynthEnvelope& env,
                                float amplitude, int sampleRate) {
    std::vector<float> out(static_cast<size_t>(n));
    double phase = 0;
    // An exponential glide needs two positive, different ends. Otherwise the pitch holds at fromHz
    // throughout.
    bool glide = fromHz > 0 && toHz > 0 && fromHz != toHz;
    const EnvelopeShape shape(env, seconds);
    double ratio = glide ? static_cast<double>(toHz) / fromHz : 1.0;
    for (int i = 0; i < n; ++i) {
        double t = static_cast<double>(i) / sampleRate;
        // From 220 to 880 Hz the ratio is 4, so halfway through the pitch is 220 * 4^0.5 = 440 Hz,
        // one octave up from the start and one below the end.
        double hz = glide ? fromHz * std::pow(ratio, t / seconds) : fromHz;
        out[i] = amplitude * shape.at(static_cast<float>(t)) * ClipSynth::waveAt(wave, phase);
        // Phase is summed step by step, not computed as t * hz, so the wave stays continuous while
        // the pitch moves. Wrapping keeps it in the [0, 1) range waveAt expects.
        phase += hz / sampleRate;
        phase -= std::floor(phase);
    }
    return out;
}

std::vector<float> noiseSamples(int n, float seconds, uint32_t seed, const SynthEnvelope& env, float amplitude,
                                int sampleRate) {
    std::vector<float> out(static_cast<size_t>(n));
    // Seed 0 therefore gives the same noise as seed 0x9E3779B9.
    uint32_t x = seed ? seed : 0x9E3779B9u; // xorshift never leaves zero
    const EnvelopeShape shape(env, seconds);
    for (int i = 0; i < n; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        float white = static_cast<float>(x) / 4294967295.0f * 2.0f - 1.0f;
        float t = static_cast<float>(i) / sampleRate;
        out[i] = amplitude * shape.at(t) * white;
    }
    return out;
}

std::vector<float> chordSamples(int n, const std::vector<float>& hz, float seconds, Wave wave, const SynthEnvelope& env,
                                float amplitude, int sampleRate) {
    std::vector<float> out(static_cast<size_t>(n), 0.0f);
    // No notes gives n silent samples and avoids dividing by zero below.
    if (hz.empty()) return out;
    // Divided by the note count so the sum stays within the amplitude.
    float each = amplitude / static_cast<float>(hz.size());
    const EnvelopeShape shape(env, seconds);
    for (float f : hz) {
        double phase = 0;
        for (int i = 0; i < n; ++i) {
            float t = static_cast<float>(i) / sampleRate;
            out[i] += each * shape.at(t) * ClipSynth::waveAt(wave, phase);
            phase += static_cast<double>(f) / sampleRate;
            phase -= std::floor(phase);
        }
    }
    return out;
}

} // namespace

// Every clip is made lazily: a match headless plays by name and length and never mixes, so
// the synthesis (a large share of start-up) only runs where a device or a test reads samples.
std::shared_ptr<AudioClip> ClipSynth::tone(std::string name, float hz, float seconds, Wave wave, Envelope env,
                                           float amplitude, int sampleRate) {
    return sweep(std::move(name), hz, hz, seconds, wave, env, amplitude, sampleRate);
}

std::shared_ptr<AudioClip> ClipSynth::sweep(std::string name, float fromHz, float toHz, float seconds, Wave wave,
                                            Envelope env, float amplitude, int sampleRate) {
    int n = frameCount(seconds, sampleRate);
    // The length promised here and the vector built later both come from n, so they agree.
    return AudioClip::createLazy(std::move(name), n, 1, sampleRate, [=] {
        return sweepSamples(n, fromHz, toHz, seconds, wave, env, amplitude, sampleRate);
    });
}

std::shared_ptr<AudioClip> ClipSynth::noiseBurst(std::string name, float seconds, uint32_t seed, Envelope env,
                                                 float amplitude, int sampleRate) {
    int n = frameCount(seconds, sampleRate);
    return AudioClip::createLazy(std::move(name), n, 1, sampleRate,
                                 [=] { return noiseSamples(n, seconds, seed, env, amplitude, sampleRate); });
}

std::shared_ptr<AudioClip> ClipSynth::chord(std::string name, const std::vector<float>& hz, float seconds, Wave wave,
                                            Envelope env, float amplitude, int sampleRate) {
    int n = frameCount(seconds, sampleRate);
    // hz is a reference, but [=] copies the vector itself, so the caller's list may be gone by the
    // time the samples are made.
    return AudioClip::createLazy(std::move(name), n, 1, sampleRate,
                                 [=] { return chordSamples(n, hz, seconds, wave, env, amplitude, sampleRate); });
}

std::shared_ptr<AudioClip> ClipSynth::arpeggio(std::string name, const std::vector<float>& hz, float noteSeconds,
                                               Wave wave, Envelope env, float amplitude, int sampleRate) {
    // Rounds per note and then multiplies, so the total matches the joined notes: three of 0.1 s
    // at 44100 Hz make 3 * 4410 = 13230 frames.
    int each = frameCount(noteSeconds, sampleRate);
    int n = each * static_cast<int>(hz.size());
    return AudioClip::createLazy(std::move(name), n, 1, sampleRate, [=] {
        std::vector<float> out;
        out.reserve(static_cast<size_t>(n));
        for (float f : hz) {
            std::vector<float> note = sweepSamples(each, f, f, noteSeconds, wave, env, amplitude, sampleRate);
            out.insert(out.end(), note.begin(), note.end());
        }
        return out;
    });
}

} // namespace engine
