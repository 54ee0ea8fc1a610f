#pragma once
#include <memory>
#include <string>

#include "content/AudienceData.h"

namespace engine {
class AudioClip;
class GameObject;
class Mesh;
class Transform;
} // namespace engine

// Builds an arena's audience into the scene: stepped stands whose painted crowd changes frame
// on a beat, cheering fans that face the camera, scrolling banners, spinning signs, the
// ambient sound group, the frame-rate request and (when asked for) the frame-rate text.
// Nothing here is solid: the audience sits outside the fence and stays off the nav mesh.
struct AudienceBuilder {
    // The first row sits on a base above the fence, so the crowd shows over it.
    static constexpr float kBaseHeight = 2.6f, kRowHeight = 0.8f, kRowDepth = 1.5f, kFanHeight = 1.5f;
    static constexpr float kCrowdTileMetres = 4; // one crowd picture spans this much of a row

    static engine::GameObject& build(const AudienceData& audience, engine::Transform& parent);
    // The looping clip of an ambient sound kind (one of AudienceData::kSounds); null for others.
    static std::shared_ptr<engine::AudioClip> ambientClip(const std::string& kind);
    // An upright quad of width x height with its bottom edge's middle at the origin, facing +z,
    // its uvs spanning uRepeat pictures across.
    static std::shared_ptr<engine::Mesh> panel(float width, float height, float uRepeat);
};
