/*
 * Builds the flags standing in an arena, the bundle of flags that gets dropped, and vehicles able
 * to drop one. The spawner is made at once under its parent, while the bundle and vehicle are
 * prefabs whose functions fill a root handed to them later. A flag and its spawner are linked both
 * ways: the spawner lists the flag, and the flag's collider script points back to the spawner and
 * to its sound. The visible boxes all come from one helper and carry no colliders, so contact goes
 * through the trigger on each root.
 */
#include "content/FlagBuilder.h"

#include <memory>
#include <string>

#include "content/FlagData.h"
#include "content/SceneParts.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/ClipSynth.h"
#include "engine/core/Engine.h"
#include "engine/physics/BoxCollider.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshPrimitives.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/TextMesh.h"
#include "game/match/FlagCollider.h"
#include "game/match/FlagDroper.h"
#include "game/match/FlagModeScript.h"
#include "game/match/FlagsActiveDeactive.h"
#include "game/state/Tags.h"

using namespace engine;

namespace {

constexpr float kPoleHeight = 4.2f;
// Matches the crate in bundle: its middle is 0.2 below the root and half its height is 0.4, so its
// underside is 0.6 down, right on the floor. Change them together.
constexpr float kBundleRest = 0.6f; // the bundle's centre above the floor

// `at` is the middle of the box, so something standing on the floor needs half its height as y.
GameObject& part(Transform& parent, const std::string& name, const Vector3& size, const Vector3& at, const Color& c) {
    GameObject& o = child(parent, name, at);
    o.addComponent<MeshFilter>().mesh = MeshPrimitives::box(size);
    o.addComponent<MeshRenderer>().color = c;
    return o;
}

std::shared_ptr<AudioClip> takenSound() {
    // Made on the first call and shared by every flag after that, so the notes are synthesised
    // once.
    static std::shared_ptr<AudioClip> clip =
        ClipSynth::arpeggio("FlagTaken", {523, 784, 1046}, 0.08f, ClipSynth::Wave::Square, {}, 0.3f);
    return clip;
}

} // namespace

GameObject* FlagBuilder::spawner(const FlagData& flags, Transform& parent) {
    if (flags.empty()) return nullptr;
    GameObject& root = child(parent, "Flags");
    auto& spawn = root.addComponent<FlagsActiveDeactive>();
    const Color cloth{flags.clothColor[0], flags.clothColor[1], flags.clothColor[2], 1};
    for (size_t i = 0; i < flags.points.size(); ++i) {
        const auto& p = flags.points[i];
        const std::string name = "Flag" + std::to_string(i);
        GameObject& flag = child(root.transform(), name, {p[0], 0, p[1]});
        flag.setTag(Tags::Flag);
        auto& trigger = flag.addComponent<BoxCollider>();
        // 4 m tall with its centre at 2, the trigger reaches from the floor up, and 1.5 m out from
        // the pole on each side, beyond the 1 m base.
        trigger.setSize({3.0f, 4.0f, 3.0f});
        trigger.setCenter({0, 2.0f, 0});
        trigger.setTrigger(true);
        part(flag.transform(), "Base", {1.0f, 0.15f, 1.0f}, {0, 0.075f, 0}, {0.2f, 0.2f, 0.22f, 1});
        part(flag.transform(), "Pole", {0.14f, kPoleHeight, 0.14f}, {0, kPoleHeight * 0.5f, 0}, {0.85f, 0.85f, 0.8f, 1});
        // Half the cloth's width is 0.85, so at x = 0.92 it begins at 0.07, the face of the pole.
        // Its top is at 3.6 + 0.525, just under the pole's 4.2.
        part(flag.transform(), "Cloth", {1.7f, 1.05f, 0.06f}, {0.92f, kPoleHeight - 0.6f, 0}, cloth);
        // The sound stands beside the flag: it plays on as the taken flag is hidden.
        GameObject& voice = child(root.transform(), name + "Sound", {p[0], 1.0f, p[1]});
        auto& source = voice.addComponent<AudioSource>();
        source.clip = takenSound();
        source.spatialBlend = 1;
        source.maxDistance = 80;
        auto& fc = flag.addComponent<FlagCollider>();
        fc.flagsActive = &spawn;
        fc.sound = &source;
        // Added in the order of the points, so an index into Flags matches the point and the
        // number in the flag's name.
        spawn.Flags.emplace_back(flag);
        flag.setActive(false); // nobody sets off for a flag before the spawner shows one
    }
    return &root;
}

Prefab FlagBuilder::bundle() {
    // The function captures nothing and builds from the root it is given, so the template holds on
    // to no scene object.
    return Prefab{"FlagBundle", {0, kBundleRest, 0}, Quaternion::identity(), [](GameObject& root) {
                      auto& trigger = root.addComponent<BoxCollider>();
                      trigger.setSize({3.0f, 2.5f, 3.0f});
                      trigger.setTrigger(true);
                      auto& drop = root.addComponent<FlagDroper>();
                      part(root.transform(), "Crate", {1.1f, 0.8f, 1.1f}, {0, -0.2f, 0}, {0.45f, 0.3f, 0.15f, 1});
                      // Three small flags standing in the crate.
                      for (int i = 0; i < 3; ++i) {
                          // Gives -0.35, 0 and 0.35. The sticks start at y = -0.05, below the
                          // crate's top at 0.2, so they look planted in it.
                          const float x = -0.35f + 0.35f * static_cast<float>(i);
                          part(root.transform(), "Stick" + std::to_string(i), {0.06f, 1.3f, 0.06f}, {x, 0.6f, 0},
                               {0.85f, 0.85f, 0.8f, 1});
                          part(root.transform(), "Pennant" + std::to_string(i), {0.5f, 0.3f, 0.04f},
                               {x + 0.26f, 1.1f, 0}, {0.9f, 0.12f, 0.1f, 1});
                      }
                      GameObject& label = child(root.transform(), "Count", {0, 2.3f, 0});
                      label.addComponent<MeshFilter>();
                      label.addComponent<MeshRenderer>().color = {1, 0.85f, 0.2f, 1};
                      auto& text = label.addComponent<TextMesh>();
                      text.characterHeight = 0.8f;
                      // The count is not known here; this link lets the dropper reach the text
                      // standing over its own crate.
                      drop.textFlag = &text;
                  }};
}

Prefab FlagBuilder::flagVehicle(Prefab vehicle) {
    // Copied out before build is replaced and captured by value, as the new function outlives this
    // call. Capturing vehicle by reference would leave it pointing at a dead parameter.
    auto inner = vehicle.build;
    vehicle.build = [inner](GameObject& root) {
        // The vehicle's own parts go on first, so they are in place when the flag script is added.
        // A prefab without a build function still gets the script.
        if (inner) inner(root);
        root.addComponent<FlagModeScript>().FladDroperPrefab = bundle();
    };
    return vehicle;
}
