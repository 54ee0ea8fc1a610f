#pragma once

namespace engine {

// Loudness over a synthesised sound: attack, decay and release in seconds; sustain is a
// fraction of the peak. Squeezed in proportion when the sound is shorter than
// attack + decay + release.
struct SynthEnvelope {
    float attack = 0.005f;
    float decay = 0.05f;
    float sustain = 0.7f;
    float release = 0.05f;
};

} // namespace engine
