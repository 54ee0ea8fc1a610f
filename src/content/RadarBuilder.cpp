/*
 * Equips the player's vehicle with a RadarSystem and fills in its look and range. The icons,
 * backdrop, compass arrow and sweep are canvas shapes with colours, made by one small helper and
 * then given an edge or a span where needed.
 */
#include "content/RadarBuilder.h"

#include "engine/core/Engine.h"
#include "game/radar/RadarSystem.h"
#include "game/state/Tags.h"

using Shape = engine::CanvasDraw::Shape;
using Picture = engine::CanvasDraw::Picture;

namespace {
Picture picture(Shape shape, engine::Color color, float w, float h) {
    Picture p;
    p.shape = shape;
    p.color = color;
    p.width = w;
    p.height = h;
    return p;
}
} // namespace

void RadarBuilder::build(engine::GameObject& playerVehicle) {
    auto& radar = playerVehicle.addComponent<RadarSystem>();
    radar.Size = kSize;
    radar.Distance = kDistance;
    radar.Scale = kScale;
    radar.PositionAlignment = AlignmentOfRadar::LeftTop;
    radar.PositionOffset = {16, 64};
    // The tags and the pictures below run in parallel: the first tag gets the red disc, the second
    // the cyan one, so both lists must change together.
    radar.EnemyTag = {Tags::Enemy, Tags::AIPlayerCharacter};
    radar.Navtexture = {picture(Shape::Disc, engine::Color(1, 0.2f, 0.15f), 14, 14),
                        picture(Shape::Disc, engine::Color(0.2f, 0.9f, 1), 14, 14)};
    radar.Friend = picture(Shape::Rect, engine::Color(1, 0.85f, 0.1f), 12, 12);
    // Drawn at kSize like the radar itself, and translucent so the arena shows through.
    Picture background = picture(Shape::Disc, engine::Color(0.02f, 0.12f, 0.06f, 0.62f), kSize, kSize);
    background.edge = engine::Color(0.55f, 1, 0.6f, 0.8f); // a rim that shows on a dark arena too
    background.thickness = 0.012f;
    radar.NavBG = background;
    Picture arrow = picture(Shape::Triangle, engine::Color(1, 1, 1, 0.95f), 12, 24);
    arrow.edge = engine::Color(0, 0, 0, 0.7f);
    arrow.thickness = 0.1f;
    radar.NavCompass = arrow;
    Picture sweep = picture(Shape::Wedge, engine::Color(0.4f, 1, 0.5f, 0.3f), kSize, kSize);
    sweep.span = 45;
    radar.radarRotate = sweep;
}
