#pragma once
#include "engine/audio/PlayRecord.h"

namespace engine {

class AudioMixer;

// Where the AudioSystem's sound goes: a device that pulls from the mixer, or nothing.
// Owned by the AudioSystem and destroyed before its mixer.
class AudioBackend {
public:
    virtual ~AudioBackend() = default;
    // Called once by the owning system; a device backend starts pulling mixer.render here.
    virtual void attach(AudioMixer& mixer) {}
    // Every play request (play and playOneShot), in order, on the main thread.
    virtual void played(const PlayRecord& record) = 0;
    // True when nothing pulls the mix (no device): the system then mixes only on request.
    virtual bool discardsOutput() const { return false; }
};

} // namespace engine
