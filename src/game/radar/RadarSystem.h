#pragma once
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/ui/CanvasDraw.h"
#include "game/radar/AlignmentOfRadar.h"

// A square radar over the match view: background, a blip for every object of the listed tags
// within range of the player, the rescue characters of three levels, the player's arrow and
// a turning sweep. Sizes and offsets are in canvas units (the 1280 x 720 reference canvas)
// and scale with the window like the rest of the HUD; the range in the world,
// Distance x Scale, does not depend on the window. The blips are worked out each frame
// after the vehicles moved (readable without a window) and drawn in the drawing pass.
class RadarSystem : public engine::Component {
    DERBY_COMPONENT(RadarSystem)
public:
    using Picture = engine::CanvasDraw::Picture;
    using ObjRef = engine::Ref<engine::GameObject>;

    struct Blip {
        engine::Vector2 position; // centre on screen, in window pixels, map rotation applied
        float width = 0, height = 0;
        int tagIndex = -1; // index into EnemyTag; -1 for a rescue character
        engine::Ref<engine::GameObject> object;
    };

    engine::Vector2 inposition{}; // top-left corner on screen, window pixels, every frame
    float Size = 400;             // side of the square, canvas units
    float Distance = 100;
    std::vector<Picture> Navtexture; // per entry of EnemyTag
    std::optional<Picture> Friend;
    std::vector<std::string> EnemyTag;
    std::optional<Picture> NavCompass;
    std::optional<Picture> radarRotate;
    std::optional<Picture> NavBG;
    engine::Vector2 PositionOffset{}; // canvas units, x right and y down
    AlignmentOfRadar PositionAlignment = AlignmentOfRadar::None;
    float Scale = 1; // world units per canvas unit of the radar
    float ScaleIndicator = 1;
    bool MapRotation = false;
    ObjRef Player;
    bool Show = true;
    engine::Color ColorMult = engine::Color::white();
    // The sweep's angle in degrees, shared by every radar; it turns SweepSpeed degrees per
    // second of game time, whatever the frame rate.
    static inline int rotationAngle = 0;
    float SweepSpeed = 60;

    // The aligned top-left corner plus the offset (all in window pixels) on a W x H window;
    // an alignment outside the table gives `current` back.
    static engine::Vector2 alignedPosition(AlignmentOfRadar alignment, float W, float H, float sizePx,
                                           engine::Vector2 offsetPx, engine::Vector2 current);

    // The screen point (window pixels) of a world position; the player sits at the centre,
    // world +x right, +z up, height ignored. (0, 0) without a player.
    engine::Vector2 ConvertToNavPosition(const engine::Vector3& world) const;
    // Adds a blip for each of the objects in range whose picture fits in the inscribed circle.
    void DrawNav(const std::vector<engine::GameObject*>& objects, const Picture& texture, int tagIndex);

    const std::vector<Blip>& blips() const { return blips_; }
    // The world range: objects farther from the player are not shown.
    float range() const { return Distance * Scale; }
    // Window pixels per canvas unit, this frame.
    float unit() const { return unit_; }
    float sizePixels() const { return Size * unit_; }
    engine::Vector2 centre() const;
    // The heading (degrees about the vertical) of the radar's own object.
    float heading() const;
    // Advances the shared sweep by dt seconds (once per frame, however many radars).
    static void advanceSweep(float dt, float degreesPerSecond);
    static void resetSweep();

    void awake() override;
    void lateUpdate() override;
    void onGui() override;

private:
    void refresh();
    void drawBlips(engine::CanvasDraw& draw, float mapAngle) const;

    std::vector<Blip> blips_;
    float unit_ = 1;
    static inline double sweep_ = 0;
    static inline int64_t sweptFrame_ = -1;
};
