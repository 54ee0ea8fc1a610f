/*
 * Builds the spectators' side of an arena under one "Audience" object: stepped stands with crowd
 * panels, cheering sprites, scrolling banners, turning signs and looping ambient sounds. The
 * arena's audience data gives counts, places and colours, and the code turns each entry into child
 * objects whose names carry its index or sound. Plain coloured boxes come first, then get textured
 * meshes and materials where something draws, while a headless run keeps the same objects with
 * tiny pictures. The stands share one crowd material, whose texture frames are handed to the
 * controller on the root.
 */
#include "content/AudienceBuilder.h"

#include <cmath>
#include <unordered_map>

#include "content/ArenaDressing.h"
#include "content/CanvasElements.h"
#include "content/CrowdPictures.h"
#include "content/DressingMesh.h"
#include "content/SceneParts.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/ClipSynth.h"
#include "engine/core/GameObject.h"
#include "engine/core/Mathf.h"
#include "engine/core/Quaternion.h"
#include "engine/core/Runtime.h"
#include "engine/core/Transform.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshPrimitives.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/SkinTexture.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/ui/Text.h"
#include "game/arena/AudienceCheer.h"
#include "game/arena/AudienceController.h"
#include "game/arena/EnvAudios.h"
#include "game/arena/KillCheer.h"
#include "game/state/Tags.h"
#include "game/utilities/FPSCSHARP.h"
#include "game/utilities/LookTowards.h"
#include "game/utilities/Rotate.h"
#include "game/utilities/UvScroll.h"
#include "game/utilities/framerate.h"

using namespace engine;

namespace {

using Rgb = CrowdPictures::Rgb;

// Gives an object its mesh and its renderer. It has to run before dress and before the
// getComponent calls below, which use the filter and renderer without a null check.
void look(GameObject& o, std::shared_ptr<Mesh> mesh, const Color& c) {
    o.addComponent<MeshFilter>().mesh = std::move(mesh);
    o.addComponent<MeshRenderer>().color = c;
}


// Wraps the index round the crowd colours: with three colours, index 4 picks colour 1. The empty
// test also keeps the modulo from dividing by zero and falls back to a red. Callers add 0, 1 or 2
// to their own index, so a banner, a cheer and a sign of the same number start from different
// palette entries.
Rgb paletteAt(const AudienceData& a, size_t i) {
    return a.crowdColors.empty() ? Rgb{0.8f, 0.2f, 0.2f} : a.crowdColors[i % a.crowdColors.size()];
}

// Where something draws, stands get textured concrete steps and a sheet-steel roof.
void dress(GameObject& o, const char* surface, const Color& tint, const Vector3& size) {
    // Without drawing, the box and colour from look stay as they are. Otherwise the mesh is
    // replaced, so size must repeat the dimensions given to look, or the stand would change shape
    // between the two cases.
    if (!ArenaDressing::wanted()) return;
    DressingMesh m; // uvs in metres, so the picture keeps its scale on a long row
    m.uvPerMetre = 0.4f;
    m.box({}, size);
    o.getComponent<MeshFilter>()->mesh = m.mesh();
    auto* r = o.getComponent<MeshRenderer>();
    // The tint goes on the renderer and not into the material request, so parts of one surface
    // kind share a single cached material whatever their colours.
    r->sharedMaterial = ArenaDressing::material(surface, 5);
    r->color = tint;
}

// Builds one stand from its ground position, given as x and z. The heading turns local +z towards
// the origin: a stand at (0, -30) gets atan2(0, 30) = 0 degrees, one at (30, 0) gets -90. Rows,
// wall and roof are then placed in local space, with the front edge at z = 0 and the rows running
// into negative z.
void stand(const AudienceData::Stand& s, size_t index, Transform& parent, const std::shared_ptr<Material>& crowd) {
    // Facing the arena's middle: local +z points inward, the rows climb away from it.
    const float heading = std::atan2(-s.position[0], -s.position[1]) * Mathf::Rad2Deg;
    GameObject& g = child(parent, "Stand" + std::to_string(index), {s.position[0], 0, s.position[1]});
    g.transform().setLocalRotation(Quaternion::euler(0, heading, 0));
    // A whole number of repeats, at least one, keeps the crowd picture from being cut off at the
    // end of a row; the picture is stretched slightly instead.
    const float uRepeat = std::max(1.0f, std::round(s.length / AudienceBuilder::kCrowdTileMetres));
    // One panel mesh serves all rows of the stand; only the renderer's texture offset differs
    // between them.
    const auto fans = AudienceBuilder::panel(s.length, AudienceBuilder::kFanHeight, uRepeat);
    for (int r = 0; r < s.rows; ++r) {
        // Each step is a solid box from the ground up to its own top, hence the centre at half of
        // top. Row 0 is centred half a row depth behind the front edge, row 1 one and a half, so
        // the boxes touch without overlapping.
        const float top = AudienceBuilder::kBaseHeight + AudienceBuilder::kRowHeight * static_cast<float>(r + 1);
        const float z = -AudienceBuilder::kRowDepth * (static_cast<float>(r) + 0.5f);
        GameObject& step = child(g.transform(), "Row" + std::to_string(r), {0, top * 0.5f, z});
        const float shade = 0.5f + 0.04f * static_cast<float>(r % 2);
        look(step, MeshPrimitives::box({s.length, top, AudienceBuilder::kRowDepth}), {shade, shade, shade * 1.05f, 1});
        dress(step, "concrete", {shade * 1.7f, shade * 1.7f, shade * 1.75f, 1}, {s.length, top, AudienceBuilder::kRowDepth});
        GameObject& people = child(g.transform(), "Crowd" + std::to_string(r), {0, top, z - 0.2f});
        look(people, fans, Color::white());
        auto* rr = people.getComponent<MeshRenderer>();
        rr->sharedMaterial = crowd;
        rr->castShadows = false;
        // Each row's picture starts elsewhere, so the rows do not line up fan over fan.
        rr->textureOffsetX = 0.37f * static_cast<float>(r);
    }
    // The wall ends 2.5 above the top step, leaving room for the last row's fans under the roof.
    const float wallHeight =
        AudienceBuilder::kBaseHeight + AudienceBuilder::kRowHeight * static_cast<float>(s.rows) + 2.5f;
    // Half the wall's 0.5 thickness is added to the depth of the rows, so its front face meets the
    // back of the last step.
    GameObject& wall = child(g.transform(), "BackWall",
                             {0, wallHeight * 0.5f, -AudienceBuilder::kRowDepth * static_cast<float>(s.rows) - 0.25f});
    look(wall, MeshPrimitives::box({s.length + 1, wallHeight, 0.5f}), {0.36f, 0.38f, 0.44f, 1});
    dress(wall, "corrugated", {0.5f, 0.55f, 0.65f, 1}, {s.length + 1, wallHeight, 0.5f});
    // The roof's underside lies exactly at the wall's top. It reaches 0.25 beyond the front edge
    // of the first row and, at the back, to the middle of the wall's thickness.
    GameObject& roof = child(g.transform(), "Roof",
                             {0, wallHeight + 0.1f, -AudienceBuilder::kRowDepth * static_cast<float>(s.rows) * 0.5f});
    look(roof, MeshPrimitives::box({s.length + 1, 0.2f, AudienceBuilder::kRowDepth * static_cast<float>(s.rows) + 0.5f}),
         {0.7f, 0.72f, 0.76f, 1});
    dress(roof, "corrugated", {0.85f, 0.87f, 0.9f, 1},
          {s.length + 1, 0.2f, AudienceBuilder::kRowDepth * static_cast<float>(s.rows) + 0.5f});
}

// Synthesises the clip for a sound kind. An unknown kind gives null, which ambientClip passes on
// to its caller.
std::shared_ptr<AudioClip> makeAmbient(const std::string& kind) {
    using W = ClipSynth::Wave;
    const ClipSynth::Envelope flat{0.2f, 0, 1, 0.2f};
    if (kind == "crowd") return ClipSynth::noiseBurst("AmbientCrowd", 4.0f, 71, flat, 0.12f);
    if (kind == "wind") return ClipSynth::noiseBurst("AmbientWind", 6.0f, 73, {1.5f, 0, 1, 1.5f}, 0.08f);
    if (kind == "crickets")
        return ClipSynth::arpeggio("AmbientCrickets", {4200, 0, 4200, 0, 0, 4300, 0, 0}, 0.06f, W::Square, {}, 0.05f);
    if (kind == "birds")
        return ClipSynth::arpeggio("AmbientBirds", {2600, 3100, 0, 0, 2900, 0, 0, 0, 3300, 2700, 0, 0}, 0.09f, W::Sine,
                                   {}, 0.08f);
    if (kind == "drone") return ClipSynth::chord("AmbientDrone", {55, 82.5f, 110}, 4.0f, W::Triangle, flat, 0.1f);
    return nullptr;
}

} // namespace

// An upright rectangle centred on x with its lower edge at y = 0, so whoever places it gives the
// bottom middle. It faces +z, which in a stand is towards the arena. A uRepeat above 1 runs u past
// the picture's edge and relies on the texture wrapping.
std::shared_ptr<Mesh> AudienceBuilder::panel(float width, float height, float uRepeat) {
    auto m = std::make_shared<Mesh>();
    const float h = width * 0.5f;
    m->vertices = {{-h, 0, 0}, {h, 0, 0}, {h, height, 0}, {-h, height, 0}};
    m->normals.assign(4, Vector3(0, 0, 1));
    // Textures are stored top row first: v = 0 is the picture's top.
    m->uvs = {0, 1, uRepeat, 1, uRepeat, 0, 0, 0};
    m->triangles = {0, 1, 2, 0, 2, 3};
    m->recalculateBounds();
    return m;
}

std::shared_ptr<AudioClip> AudienceBuilder::ambientClip(const std::string& kind) {
    // Made once per kind; every arena that plays it shares the samples.
    static std::unordered_map<std::string, std::shared_ptr<AudioClip>> clips;
    auto it = clips.find(kind);
    if (it != clips.end()) return it->second;
    auto clip = makeAmbient(kind);
    // A null result is not stored, so an unknown kind is looked up and tried again on each call.
    if (clip) clips.emplace(kind, clip);
    return clip;
}

// Creates the whole audience under parent and returns its root. Everything hangs below that root
// except the frame-rate text, which belongs to the menu and so does not go away with the audience.
GameObject& AudienceBuilder::build(const AudienceData& a, Transform& parent) {
    GameObject& root = child(parent, "Audience");
    root.addComponent<framerate>();

    // Nothing looks at the pixels of a headless run: there each picture is a one-pixel
    // stand-in of its main colour, the smallest plain picture (painting the fans was a tenth of a headless start).
    const bool drawn = RenderSystem::drawing();
    auto standIn = [](const Rgb& c) { return SkinTexture::make(Color(c[0], c[1], c[2], 1), 0, 1); };

    // One crowd material for every stand, so one beat turns the whole crowd.
    auto crowd = std::make_shared<Material>();
    auto& beat = root.addComponent<AudienceController>();
    for (int f = 0; f < a.crowdFrames; ++f)
        beat.mAudienceTextures.push_back(drawn ? CrowdPictures::crowd(a.crowdColors, f, a.crowdFrames)
                                               : standIn(a.crowdColors.empty() ? Rgb{0.3f, 0.33f, 0.42f} : a.crowdColors.front()));
    // With zero crowd frames the list is empty, and the material gets no texture instead of
    // reading a missing first frame.
    crowd->setMainTexture(beat.mAudienceTextures.empty() ? nullptr : beat.mAudienceTextures.front());
    beat.mAudienceMaterial = crowd;
    for (size_t i = 0; i < a.stands.size(); ++i) stand(a.stands[i], i, root.transform(), crowd);

    for (size_t i = 0; i < a.cheers.size(); ++i) {
        const auto& c = a.cheers[i];
        GameObject& fan = child(root.transform(), "Cheer" + std::to_string(i), c.position);
        auto& sprite = fan.addComponent<SpriteRenderer>();
        sprite.width = sprite.height = c.size;
        auto& cheer = fan.addComponent<AudienceCheer>();
        for (int f = 0; f < c.frames; ++f)
            cheer.spriteArray.push_back(drawn ? CrowdPictures::cheer(paletteAt(a, i + 1), f, c.frames) : standIn(paletteAt(a, i + 1)));
        sprite.sprite = cheer.spriteArray.front();
        fan.addComponent<LookTowards>();
    }

    for (size_t i = 0; i < a.banners.size(); ++i) {
        const auto& b = a.banners[i];
        GameObject& o = child(root.transform(), "Banner" + std::to_string(i), b.position);
        o.transform().setLocalRotation(Quaternion::euler(0, b.heading, 0));
        // One picture repeat covers four times the banner's height in width. A 24 by 2 banner gets
        // 24 / 8 = 3 repeats; a 2 by 2 one rounds 0.25 down to 0 and is raised to 1.
        look(o, panel(b.size[0], b.size[1], std::max(1.0f, std::round(b.size[0] / (b.size[1] * 4)))), Color::white());
        auto* r = o.getComponent<MeshRenderer>();
        r->texture = drawn ? CrowdPictures::banner(paletteAt(a, i), {0.95f, 0.95f, 0.9f}) : standIn(paletteAt(a, i));
        r->castShadows = false;
        auto& scroll = o.addComponent<UvScroll>();
        scroll.scrollSpeed_u = b.scroll[0];
        scroll.scrollSpeed_v = b.scroll[1];
    }

    for (size_t i = 0; i < a.signs.size(); ++i) {
        const auto& s = a.signs[i];
        // The sign's position is the top of its pole: at y = 4 the pole is centred at 2 and spans
        // 0 to 4. The minimum of 0.1 keeps the box from going flat or inside out for a sign at or
        // below the ground.
        GameObject& pole = child(root.transform(), "SignPole" + std::to_string(i), {s.position.x, s.position.y * 0.5f, s.position.z});
        look(pole, MeshPrimitives::box({0.3f, std::max(0.1f, s.position.y), 0.3f}), {0.3f, 0.3f, 0.32f, 1});
        // Raised by half its size, the face stands on the pole's top: with y = 4 and size 2 it
        // fills 4 to 6. It is a sibling of the pole, so Rotate on the face leaves the pole still.
        GameObject& face = child(root.transform(), "Sign" + std::to_string(i), s.position + Vector3{0, s.size * 0.5f, 0});
        look(face, MeshPrimitives::box({s.size, s.size, 0.2f}), Color::white());
        face.getComponent<MeshRenderer>()->texture = drawn ? CrowdPictures::sign(paletteAt(a, i + 2), {1, 0.85f, 0.2f}) : standIn(paletteAt(a, i + 2));
        face.addComponent<Rotate>();
    }

    root.addComponent<KillCheer>();

    GameObject& sounds = child(root.transform(), "AmbientSounds");
    auto& group = sounds.addComponent<EnvAudios>();
    for (size_t i = 0; i < a.ambient.size(); ++i) {
        GameObject& o = child(sounds.transform(), "Ambient_" + a.ambient[i].sound);
        auto& src = o.addComponent<AudioSource>();
        // An unknown sound name leaves this source without a clip, yet it still joins the group's
        // list.
        src.clip = ambientClip(a.ambient[i].sound);
        src.volume = a.ambient[i].volume;
        src.loop = true;
        src.playOnAwake = true;
        group.allAudios.emplace_back(src);
    }

    // The diagnostic frame-rate text sits under the health bar when an arena asks for it.
    if (a.fpsText)
        if (GameObject* menu = findWithTag(Tags::Menu)) {
            engine::Text& t = CanvasElements::text("FpsText", *menu, -510, 290, "", 18, 220, 28);
            t.align = engine::Text::Align::Left;
            t.gameObject().addComponent<FPSCSHARP>();
        }
    return root;
}
