#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/SynthEnvelope.h"

namespace engine {

// Placeholder mono clips made in code until recorded sounds exist. Pure functions of their
// arguments: the same call gives the same samples (noise uses its own seeded generator, not
// the engine's, so a match's random sequence is untouched).
class ClipSynth {
public:
    static constexpr int kSampleRate = 44100;

    enum class Wave { Sine, Square, Triangle, Saw };

    using Envelope = SynthEnvelope;

    static std::shared_ptr<AudioClip> tone(std::string name, float hz, float seconds, Wave wave = Wave::Sine,
                                           Envelope env = {}, float amplitude = 0.5f,
                                           int sampleRate = kSampleRate);
    // Glides exponentially from fromHz to toHz, so it sounds even across octaves.
    static std::shared_ptr<AudioClip> sweep(std::string name, float fromHz, float toHz, float seconds,
                                            Wave wave = Wave::Sine, Envelope env = {}, float amplitude = 0.5f,
                                            int sampleRate = kSampleRate);
    static std::shared_ptr<AudioClip> noiseBurst(std::string name, float seconds, uint32_t seed = 1,
                                                 Envelope env = {0.002f, 0.08f, 0.3f, 0.05f},
                                                 float amplitude = 0.5f, int sampleRate = kSampleRate);
    // Every note at once.
    static std::shared_ptr<AudioClip> chord(std::string name, const std::vector<float>& hz, float seconds,
                                            Wave wave = Wave::Sine, Envelope env = {}, float amplitude = 0.5f,
                                            int sampleRate = kSampleRate);
    // The notes one after another, each noteSeconds long with its own envelope.
    static std::shared_ptr<AudioClip> arpeggio(std::string name, const std::vector<float>& hz, float noteSeconds,
                                               Wave wave = Wave::Sine, Envelope env = {}, float amplitude = 0.5f,
                                               int sampleRate = kSampleRate);

    // Gain of the envelope t seconds into a sound of total seconds.
    static float envelopeGain(const Envelope& env, float t, float total);
    // One period of the wave at phase (in cycles, [0, 1)), in [-1, 1].
    static float waveAt(Wave wave, double phase);
};

} // namespace engine
