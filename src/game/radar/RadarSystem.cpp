/*
 * Turns world positions into a list of screen blips once a frame and paints that list in the GUI
 * pass. lateUpdate advances the shared sweep and then calls refresh, which settles the window
 * scale, then the square's corner, then the blips, since each step uses the one before. DrawNav
 * filters the tagged objects and appends to blips_; onGui and drawBlips only read that list.
 * Positions in it already include the map's rotation, so the drawing pass turns just the pictures.
 */
#include "game/radar/RadarSystem.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Time.h"
#include "game/state/Constant.h"
#include "game/state/Tags.h"

using engine::CanvasDraw;
using engine::GameObject;
using engine::ScreenRect;
using engine::Vector2;
using engine::Vector3;

namespace {
constexpr float kDegToRad = 3.14159265358979f / 180.0f;
// Under the canvas, so the HUD's panels (pause, results) cover the radar.
constexpr CanvasDraw::Layer kLayer = CanvasDraw::Layer::UnderCanvas;

// Screen y runs downward, which makes a positive angle clockwise: (1, 0) turned 90 degrees about
// the origin lands at (0, 1), below it.
Vector2 turnAbout(Vector2 p, Vector2 about, float angleDeg) {
    const float c = std::cos(angleDeg * kDegToRad), s = std::sin(angleDeg * kDegToRad);
    const float dx = p.x - about.x, dy = p.y - about.y;
    return {about.x + dx * c - dy * s, about.y + dx * s + dy * c}; // clockwise on screen
}
// A part of a vehicle tagged like the vehicle (a VS team-mate's collider) is the same
// vehicle: one blip, the vehicle's.
bool underSameTag(const GameObject& obj) {
    for (const engine::Transform* t = obj.transform().parent(); t; t = t->parent())
        if (t->gameObject().tag() == obj.tag()) return true;
    return false;
}
} // namespace

Vector2 RadarSystem::alignedPosition(AlignmentOfRadar alignment, float W, float H, float sizePx, Vector2 offsetPx,
                                     Vector2 current) {
    // Example: a 200 pixel square in a 1280 x 720 window with no offset gives (1080, 520) for
    // RightBot and (540, 200) for MiddleTop.
    const float halfW = std::floor(W / 2);
    Vector2 at;
    switch (alignment) {
    case AlignmentOfRadar::None: at = {0, 0}; break;
    case AlignmentOfRadar::LeftTop: at = {0, 0}; break;
    case AlignmentOfRadar::RightTop: at = {W - sizePx, 0}; break;
    case AlignmentOfRadar::LeftBot: at = {0, H - sizePx}; break;
    case AlignmentOfRadar::RightBot: at = {W - sizePx, H - sizePx}; break;
    // One radar size below the top edge, as laid out in the scenes.
    case AlignmentOfRadar::MiddleTop: at = {halfW - sizePx * 0.5f, sizePx}; break;
    case AlignmentOfRadar::MiddleBot: at = {halfW - sizePx * 0.5f, H - sizePx}; break;
    default: return current;
    }
    return {at.x + offsetPx.x, at.y + offsetPx.y};
}

void RadarSystem::awake() {
    CanvasDraw::of(engine::Runtime::get());
    exposeField("blipCount", [this] { return engine::Value(static_cast<int>(blips_.size())); });
    exposeField("range", [this] { return engine::Value(range()); });
    exposeField("sizePixels", [this] { return engine::Value(sizePixels()); });
    exposeField("centreX", [this] { return engine::Value(centre().x); });
    exposeField("centreY", [this] { return engine::Value(centre().y); });
    exposeField("inposition.x", [this] { return engine::Value(inposition.x); });
    exposeField("inposition.y", [this] { return engine::Value(inposition.y); });
    exposeField("rotationAngle", [] { return engine::Value(rotationAngle); });
    exposeField("heading", [this] { return engine::Value(heading()); });
    // The first blips by number, for scripts; a missing one reads as no tag and (0, 0).
    for (int i = 0; i < 16; ++i) {
        const std::string n = "blip" + std::to_string(i);
        // Looked up on each read, because refresh empties and refills blips_ every frame and a
        // stored pointer would dangle.
        auto at = [this, i]() -> const Blip* { return i < static_cast<int>(blips_.size()) ? &blips_[i] : nullptr; };
        exposeField(n + ".x", [at] { const Blip* b = at(); return engine::Value(b ? b->position.x : 0.0f); });
        exposeField(n + ".y", [at] { const Blip* b = at(); return engine::Value(b ? b->position.y : 0.0f); });
        exposeField(n + ".tag", [this, at] {
            const Blip* b = at();
            if (!b) return engine::Value(std::string());
            if (b->tagIndex < 0) return engine::Value(std::string("Friend"));
            return engine::Value(EnemyTag[static_cast<size_t>(b->tagIndex)]);
        });
        exposeField(n + ".name", [at] {
            const Blip* b = at();
            return engine::Value(b && b->object ? b->object->name() : std::string());
        });
    }
}

Vector2 RadarSystem::centre() const {
    const float half = sizePixels() * 0.5f;
    return {inposition.x + half, inposition.y + half};
}

float RadarSystem::heading() const {
    const Vector3 f = transform().forward();
    if (std::fabs(f.x) < 1e-6f && std::fabs(f.z) < 1e-6f) return 0; // pointing straight up or down
    return std::atan2(f.x, f.z) / kDegToRad;
}

Vector2 RadarSystem::ConvertToNavPosition(const Vector3& world) const {
    GameObject* player = Player.get();
    if (!player) return {0, 0};
    const Vector3 p = player->transform().position();
    // In window pixels: the square is sizePixels() wide and stands for Size x Scale world units.
    const float size = sizePixels();
    const float scale = Scale / unit_; // world units per window pixel
    // Both axes reduce to half the square plus the offset from the player over scale; y subtracts
    // because screen y grows downward. With Size 400, Scale 1, unit_ 2 and the corner at (0, 0), a
    // point 50 along +x and 30 along +z gives (50 + 200) / 0.5 = 500 and (200 - 30) / 0.5 = 340.
    return {inposition.x + ((world.x - p.x) + size * scale * 0.5f) / scale,
            inposition.y + (size * scale * 0.5f - (world.z - p.z)) / scale};
}

void RadarSystem::DrawNav(const std::vector<GameObject*>& objects, const Picture& texture, int tagIndex) {
    GameObject* player = Player.get();
    if (!player) return;
    const Vector3 from = player->transform().position();
    const Vector2 c = centre();
    const float half = sizePixels() * 0.5f;
    const float textureWidth = texture.width * unit_, textureHeight = texture.height * unit_;
    // Blips shrink when Scale exceeds 1 but do not grow below it: with unit_ and ScaleIndicator at
    // 1, a 32 pixel picture is 16 wide at Scale 2 and still 32 at Scale 0.5.
    const float s = std::max(Scale, 1.0f);
    const float mapAngle = MapRotation ? -heading() : 0;
    for (GameObject* obj : objects) {
        if (!obj || underSameTag(*obj)) continue;
        const Vector3 q = obj->transform().position();
        // This distance includes height, unlike the map position: at range 100, an object 60 away
        // on the ground and 90 higher is about 108 off and gets no blip.
        if ((q - from).magnitude() > range()) continue;
        const Vector2 p = ConvertToNavPosition(q);
        // Inside the circle inscribed in the square, the whole blip.
        if (std::hypot(p.x - c.x, p.y - c.y) + std::floor(textureWidth / 2) >= half) continue;
        Blip b;
        b.position = mapAngle != 0 ? turnAbout(p, c, mapAngle) : p;
        b.width = ScaleIndicator * textureWidth / s;
        b.height = ScaleIndicator * textureHeight / s;
        b.tagIndex = tagIndex;
        b.object = obj;
        blips_.push_back(b);
    }
}

void RadarSystem::advanceSweep(float dt, float degreesPerSecond) {
    const int64_t frame = engine::Time::currentFrame();
    // Several radars may call this in one frame; the first call moves the sweep and the rest
    // return.
    if (frame == sweptFrame_) return;
    sweptFrame_ = frame;
    // The fraction is kept in sweep_ because the whole-degree angle would lose it: at 60 degrees
    // per second and 144 frames per second a step is about 0.42, which truncates to 0.
    sweep_ = std::fmod(sweep_ + static_cast<double>(dt) * degreesPerSecond, 360.0);
    // fmod keeps the sign, so a negative speed can leave -10, which becomes 350.
    if (sweep_ < 0) sweep_ += 360.0;
    rotationAngle = static_cast<int>(sweep_);
}

void RadarSystem::resetSweep() {
    sweep_ = 0;
    sweptFrame_ = -1;
    rotationAngle = 0;
}

void RadarSystem::refresh() {
    if (!Player) Player = &gameObject();
    if (Scale <= 0) Scale = 1;
    const engine::CanvasLayout& lay = CanvasDraw::of(engine::Runtime::get()).layout();
    // Set before anything that calls sizePixels or centre, which would otherwise use the previous
    // frame's scale.
    unit_ = lay.scale();
    const Vector2 offset{PositionOffset.x * unit_, PositionOffset.y * unit_};
    inposition = alignedPosition(PositionAlignment, lay.windowWidth(), lay.windowHeight(), sizePixels(), offset,
                                 inposition);

    blips_.clear();
    for (size_t i = 0; i < EnemyTag.size(); ++i) {
        if (i >= Navtexture.size()) break; // a tag without a picture shows nothing
        DrawNav(engine::findAllWithTag(EnemyTag[i]), Navtexture[i], static_cast<int>(i));
    }
    // Added last, so it is drawn after the tagged blips. At most one level matches, and its
    // character appears only while its status getter returns false.
    if (Friend) {
        const int level = Constant::Selected_Level;
        const char* tag = nullptr;
        if (level == 11 && !Constant::Getfriend1Status()) tag = Tags::Friend1;
        if (level == 15 && !Constant::Getfriend2Status()) tag = Tags::Friend2;
        if (level == 21 && !Constant::GetWifeStatus()) tag = Tags::Wife;
        if (tag) DrawNav(engine::findAllWithTag(tag), *Friend, -1);
    }
}

void RadarSystem::lateUpdate() {
    advanceSweep(engine::Time::deltaTime(), SweepSpeed);
    refresh();
}

void RadarSystem::drawBlips(CanvasDraw& draw, float mapAngle) const {
    for (const Blip& b : blips_) {
        // refresh adds index -1 only while Friend is set, so that picture must not be cleared
        // between refresh and drawing.
        const Picture& pic = b.tagIndex < 0 ? *Friend : Navtexture[static_cast<size_t>(b.tagIndex)];
        draw.draw(kLayer, pic, {b.position.x - b.width * 0.5f, b.position.y - b.height * 0.5f, b.width, b.height}, mapAngle,
                  ColorMult);
    }
}

void RadarSystem::onGui() {
    // Hiding stops the drawing only; refresh still fills the blips for scripts.
    if (!Show || !Player) return;
    CanvasDraw& draw = CanvasDraw::of(engine::Runtime::get());
    const float h = heading();
    const float size = sizePixels();
    const ScreenRect square{inposition.x, inposition.y, size, size};
    // The map turns against the heading; otherwise the arrow and the sweep turn with it.
    const float mapAngle = MapRotation ? -h : 0;
    const float overlay = MapRotation ? 0 : h;
    if (NavBG) draw.draw(kLayer, *NavBG, square, mapAngle, ColorMult);
    drawBlips(draw, mapAngle);
    if (NavCompass) {
        const Vector2 c = centre();
        const float w = NavCompass->width * unit_, ht = NavCompass->height * unit_;
        draw.draw(kLayer, *NavCompass, {c.x - w * 0.5f, c.y - ht * 0.5f, w, ht}, overlay, ColorMult);
    }
    if (radarRotate) draw.draw(kLayer, *radarRotate, square, overlay + static_cast<float>(rotationAngle), ColorMult);
}
