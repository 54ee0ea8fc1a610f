#include "content/RaceBuilder.h"

#include <cmath>
#include <string>

#include "content/FinishLineData.h"
#include "engine/core/Engine.h"
#include "engine/physics/BoxCollider.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshPrimitives.h"
#include "engine/render/MeshRenderer.h"
#include "game/match/RaceLevelEnd.h"
#include "game/vehicles/AICarController.h"
#include "game/vehicles/AIWaypointsContainer.h"

using namespace engine;

namespace {

constexpr float kTile = 1.0f;       // the strip's squares
constexpr float kArchHeight = 5.0f; // the banner's underside, above the tallest car
constexpr float kTriggerHeight = 4.0f;

GameObject& part(const std::string& name, Transform& parent, const Vector3& at, const Vector3& size, const Color& color) {
    GameObject& o = GameObject::create(name, &parent);
    o.transform().setLocalPosition(at);
    o.addComponent<MeshFilter>().mesh = MeshPrimitives::box(size);
    o.addComponent<MeshRenderer>().color = color;
    return o;
}

// The gate as a player sees it: a chequered strip on the floor, a post at each end and a
// banner over the top. Shapes only: cars drive through it, and the nav mesh never knew it.
void dressLine(GameObject& line, float width) {
    Transform& t = line.transform();
    const Color black{0.05f, 0.05f, 0.05f, 1}, white{0.95f, 0.95f, 0.95f, 1}, red{0.8f, 0.1f, 0.1f, 1};
    const int across = std::max(1, static_cast<int>(std::round(width / kTile)));
    const int rows = static_cast<int>(FinishLineData::kDepth / kTile);
    const float step = width / static_cast<float>(across);
    GameObject& strip = GameObject::create("Strip", &t);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < across; ++c) {
            const Vector3 at{-width * 0.5f + step * (static_cast<float>(c) + 0.5f), 0.03f,
                             -FinishLineData::kDepth * 0.5f + kTile * (static_cast<float>(r) + 0.5f)};
            part("Tile", strip.transform(), at, {step, 0.02f, kTile}, (r + c) % 2 ? white : black);
        }
    for (float side : {-1.0f, 1.0f})
        part(side < 0 ? "PostLeft" : "PostRight", t, {side * (width * 0.5f + 0.3f), kArchHeight * 0.5f + 0.4f, 0},
             {0.5f, kArchHeight + 0.8f, 0.5f}, red);
    GameObject& banner = part("Banner", t, {0, kArchHeight + 0.6f, 0}, {width + 1.1f, 1.2f, 0.3f}, red);
    // The banner's chequer band, facing both ways.
    for (int c = 0; c < across; ++c)
        part("BannerTile", banner.transform(), {-width * 0.5f + step * (static_cast<float>(c) + 0.5f), 0, 0},
             {step, 0.5f, 0.34f}, c % 2 ? white : black);
}

AIWaypointsContainer& buildRoute(GameObject& level, const FinishLineData& line) {
    GameObject& route = GameObject::create("RaceRoute", &level.transform());
    auto& container = route.addComponent<AIWaypointsContainer>();
    container.closed = false;
    for (size_t i = 0; i < line.route.size(); ++i) {
        GameObject& w = GameObject::create("Waypoint" + std::to_string(i), &route.transform());
        w.transform().setPosition({line.route[i][0], 0.5f, line.route[i][1]});
        container.waypoints.emplace_back(w);
    }
    return container;
}

} // namespace

RaceLevelEnd* RaceBuilder::build(GameObject& level, const FinishLineData* line) {
    // The arena's patrol, looked up before this level adds a route of its own.
    AIWaypointsContainer* patrol = findObjectOfType<AIWaypointsContainer>();
    AIWaypointsContainer* race = line ? &buildRoute(level, *line) : nullptr;
    for (AICarController* ai : level.getComponentsInChildren<AICarController>(true)) {
        if (race) {
            ai->follow = AICarController::FollowType::FollowWayPoints;
            ai->waypointsContainer = race;
            ai->currentWaypoint = 0;
            ai->nextWaypointPassRadius = kRacePassRadius;
        } else if (ai->follow == AICarController::FollowType::FollowWayPoints && !ai->waypointsContainer) {
            // It picks its first waypoint when it wakes, and stops for good without a route.
            ai->waypointsContainer = patrol;
        }
    }
    if (!line) return nullptr;

    GameObject& gate = GameObject::create("FinishLine", &level.transform());
    gate.transform().setPositionAndRotation({line->position[0], 0, line->position[1]},
                                           Quaternion::euler(0, line->heading, 0));
    auto& trigger = gate.addComponent<BoxCollider>();
    trigger.setSize({line->width, kTriggerHeight, FinishLineData::kDepth});
    trigger.setCenter({0, kTriggerHeight * 0.5f, 0});
    trigger.setTrigger(true);
    auto& end = gate.addComponent<RaceLevelEnd>();
    end.route = race;
    dressLine(gate, line->width);
    return &end;
}
