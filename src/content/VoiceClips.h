#pragma once
#include <memory>
#include <string>

#include "engine/audio/AudioClip.h"

// The voice lines spoken at build time (voices/NAME.wav): read from the content folder's
// voices/ (an installed game), else from the build tree's. A line that cannot be read is
// warned about once and replaced by a short tone, so the match still runs.
struct VoiceClips {
    static std::shared_ptr<engine::AudioClip> get(const std::string& name);
    // Where get() looks for NAME.wav, in order.
    static std::string pathIn(const std::string& dir, const std::string& name);
};
