/*
 * Finds a voice line by name, loads it from the first folder with a readable file and keeps the
 * result for the run. A tone takes the place of a line that fails, and is cached like a real clip,
 * so the files are not tried again.
 */
#include "content/VoiceClips.h"

#include <filesystem>
#include <map>
#include <mutex>

#include "content/ContentLibrary.h"
#include "engine/audio/ClipSynth.h"
#include "engine/audio/WavReader.h"
#include "engine/core/Log.h"

using engine::AudioClip;

std::string VoiceClips::pathIn(const std::string& dir, const std::string& name) {
    return (std::filesystem::path(dir) / "voices" / (name + ".wav")).string();
}

std::shared_ptr<AudioClip> VoiceClips::get(const std::string& name) {
    // Read once a run: a clip is immutable and shared by every match.
    static std::mutex lock;
    static std::map<std::string, std::shared_ptr<AudioClip>> cache;
    // Held through the load too, so two threads asking for one name cannot both read it.
    std::lock_guard<std::mutex> hold(lock);
    if (auto it = cache.find(name); it != cache.end()) return it->second;

    std::vector<std::string> paths = {pathIn(ContentLibrary::current().dir, name)};
#ifdef DERBY_VOICE_DIR
    paths.push_back((std::filesystem::path(DERBY_VOICE_DIR) / (name + ".wav")).string());
#endif
    std::shared_ptr<AudioClip> clip;
    std::string why;
    for (const std::string& p : paths) {
        std::error_code ec;
        // The error_code overload reports a failure as "not there" instead of throwing.
        if (!std::filesystem::exists(p, ec)) continue;
        std::string error;
        clip = engine::WavReader::load(p, &error);
        if (clip) break;
        // Stays empty if no file existed; otherwise the last refusal is logged.
        why = error;
    }
    if (!clip) {
        engine::Log::warning("Voice line '" + name + "' not found or refused" + (why.empty() ? "" : ": " + why) +
                             "; a tone stands in");
        clip = engine::ClipSynth::tone(name, 440, 0.4f, engine::ClipSynth::Wave::Square, {}, 0.3f);
    }
    cache[name] = clip;
    return clip;
}
