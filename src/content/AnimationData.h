#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/anim/AnimationClip.h"

// Animation clips as data/animations/*.json describes them (docs/CONTENT.md).
class AnimationData {
public:
    static constexpr size_t kMaxClips = 64, kMaxTracks = 64, kMaxKeys = 256, kMaxEvents = 64;
    static constexpr float kMaxLength = 600.0f; // seconds

    using Clips = std::vector<std::shared_ptr<const engine::AnimationClip>>;
    // Throws JsonReader::Error naming the file and the field.
    static Clips load(const std::string& file);
    static Clips parse(const std::string& file, const nlohmann::json& root);
    // Every *.json in the folder, in name order, by clip name; a name used twice is refused.
    // A folder that does not exist holds no clips.
    using Library = std::map<std::string, std::shared_ptr<const engine::AnimationClip>>;
    static Library loadFolder(const std::string& dir);
};
