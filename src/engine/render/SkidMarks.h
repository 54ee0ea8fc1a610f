#pragma once
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Vector3.h"
#include "engine/ui/Color.h"

namespace engine {

class Mesh;
class SkinTexture;

// Tyre marks on the ground, on an object at the world's origin: each track (one per wheel)
// is a ribbon of quads laid where the caller says the tyre slid. Quads live in one ring of
// `maxSegments` slots shared by all tracks, so memory is fixed: the oldest slot is reused
// when the ring is full, and every quad fades out over `fadeSeconds`. The fade is carried in
// the uvs (a ramp texture), so the mesh is edited in place and never grows. Drawn slightly
// above the ground and with a depth bias, so the ground never shows through.
class SkidMarks : public Component {
    DERBY_COMPONENT(SkidMarks)
public:
    int maxSegments = 512;
    float width = 0.22f;            // metres across one tyre's mark
    float minSegmentLength = 0.25f; // metres a tyre moves before the next quad is laid
    float maxSegmentLength = 3.0f;  // a longer jump (a respawn, a wreck thrown) starts a new ribbon
    float lift = 0.025f;            // metres above the ground, along its normal
    float fadeSeconds = 14;
    float fadeInterval = 0.1f;      // seconds between rewrites of the fade

    // The scene's marks, made at the origin on first use.
    static SkidMarks& forScene();

    // A new track id (one per wheel).
    int newTrack();
    // The tyre of `track` slid at `point` on ground facing `normal`, with strength 0..1.
    // The first point of a ribbon only marks where it starts.
    void addPoint(int track, const Vector3& point, const Vector3& normal, float strength);
    // The tyre stopped sliding (or left the ground): the next point starts a new ribbon.
    void endTrack(int track);

    // Ages the quads and rewrites the fade (update() uses the scaled frame time).
    void advance(float dt);
    void update() override;
    void awake() override;

    // Quads still visible.
    int liveSegments() const;
    // Slots ever used (at most maxSegments).
    int usedSlots() const { return static_cast<int>(slots_.size()); }
    float opacityOf(int slot) const;
    const std::shared_ptr<Mesh>& mesh() const { return mesh_; }
    // The ramp the fade is drawn with: alpha rises with u.
    static std::shared_ptr<SkinTexture> rampTexture();

private:
    struct Slot {
        Vector3 a0, a1, b0, b1; // start edge left/right, end edge left/right
        Vector3 normal;
        float strength = 0, age = 0;
    };
    struct Track {
        bool open = false;
        Vector3 point, left, right;
    };
    void ensureMesh();
    void writeSlot(int slot);
    void writeFade();
    std::vector<Slot> slots_;
    std::vector<Track> tracks_;
    int next_ = 0;
    float sinceFade_ = 0;
    std::shared_ptr<Mesh> mesh_;
};

} // namespace engine
