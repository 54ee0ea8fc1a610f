#include "app/SimRunner.h"

#include "engine/ui/RectTransform.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <nlohmann/json.hpp>

#include "app/Application.h"
#include "app/FlagAutopilot.h"
#include "app/MatchWatch.h"
#include "content/RaceBuilder.h"
#include "content/VehicleFactory.h"
#include "engine/physics/LayerMask.h"
#include "engine/physics/Rigidbody.h"
#include "engine/vehicle/VehicleController.h"
#include "engine/core/Engine.h"
#include "engine/store/Prefs.h"
#include "game/match/FlagModeScript.h"
#include "game/match/GamePlayHud.h"
#include "game/match/RaceLevelEnd.h"
#include "game/state/Constant.h"
#include "game/state/PrefStrings.h"
#include "game/state/SceneFlow.h"
#include "engine/ui/Button.h"
#include "game/cinematics/mode2levels.h"
#include "game/state/Tags.h"
#include "game/utilities/LookTowards.h"
#include "game/tutorial/TutorialGamePlay.h"
#include "game/vehicles/AICarController.h"
#include "game/vehicles/AIWaypointsContainer.h"
#include "game/vehicles/HealthScript.h"
#include "game/weapons/ShootController.h"

using namespace engine;

namespace {

// The sim's player has had the driving lesson: its hints would hold the match's clock (the
// sim's limit is in game time), and the sim's result is the match's alone.
void skipLesson(Runtime& rt) {
    if (auto* lesson = rt.findObjectOfType<TutorialGamePlay>()) rt.destroy(lesson->gameObject());
}

uint64_t fnv(uint64_t h, const void* data, size_t n) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < n; ++i) {
        h ^= p[i];
        h *= 1099511628211ULL;
    }
    return h;
}

// The player's vehicle driven by the same AI as the opponents.
void engageAutopilot(Runtime& rt, GameObject& car) {
    GameObject* player = &car;
    auto* ai = player->getComponent<AICarController>();
    if (!ai) {
        rt.build([&] { ai = &player->addComponent<AICarController>(); });
        ai->obstacleLayers = ~layerBit(VehicleFactory::kVehicleLayer);
    }
    if (const RaceLevelEnd* line = rt.findObjectOfType<RaceLevelEnd>(); line && line->route) {
        // A race level: drive the way to the line from its start, as the opponents do.
        ai->follow = AICarController::FollowType::FollowWayPoints;
        ai->waypointsContainer = line->route;
        ai->currentWaypoint = 0;
        ai->nextWaypointPassRadius = RaceBuilder::kRacePassRadius;
    } else {
        ai->follow = AICarController::FollowType::Enemy;
        ai->waypointsContainer = rt.findObjectOfType<AIWaypointsContainer>();
    }
    ai->changePlayerType();
}

bool racing(GameObject& car) {
    const auto* ai = car.getComponent<AICarController>();
    return ai && ai->follow == AICarController::FollowType::FollowWayPoints;
}

// Keeps the autopilot on a live opponent: a destroyed one is hidden, not removed, and would
// otherwise stay its destination. The seed picks between the two nearest, so seeds differ.
void retarget(Runtime& rt, GameObject& car) {
    auto* ai = car.getComponent<AICarController>();
    if (!ai) return;
    GameObject* cur = ai->CarDestination.get();
    if (cur && cur->activeInHierarchy() && cur->compareTag(Tags::Enemy)) return;
    std::vector<std::pair<float, GameObject*>> live;
    for (GameObject* e : rt.findAllWithTag(Tags::Enemy))
        live.emplace_back(Vector3::distance(e->transform().position(), car.transform().position()), e);
    if (live.empty()) return;
    std::sort(live.begin(), live.end(), [](auto& a, auto& b) { return a.first < b.first; });
    size_t pick = live.size() > 1 && Random::value() < 0.35f ? 1 : 0;
    ai->CarDestination = live[pick].second;
}

// A patroller laps its route on its own and never comes to the player.
const AICarController* patroller(const GameObject& target) {
    const auto* ai = target.getComponent<AICarController>();
    if (!ai || !ai->enabled() || ai->follow != AICarController::FollowType::FollowWayPoints) return nullptr;
    const AIWaypointsContainer* route = ai->waypointsContainer.get();
    return route && !route->waypoints.empty() ? ai : nullptr;
}

// Where to meet the target: a patroller that is the faster car is never caught from behind (a
// chaser heading for where it is only circles inside its loop), so the point is taken ahead
// on its route, the first one the autopilot can reach as soon as the patroller does.
Vector3 interceptPoint(const GameObject& target, const Vector3& from) {
    constexpr float kOwnSpeed = 12;  // m/s, the autopilot's cruising speed
    constexpr float kMaxLead = 8;    // s
    constexpr float kLeadStep = 0.25f;
    const Vector3 at = target.transform().position();
    const AICarController* ai = patroller(target);
    const auto* body = target.getComponent<Rigidbody>();
    if (!ai || !body) return at;
    const auto& points = ai->waypointsContainer->waypoints;
    const float speed = std::max(body->velocity().magnitude(), 5.0f);
    // Walk its route from where it is: to its present waypoint, then on.
    Vector3 p = at;
    size_t next = static_cast<size_t>(std::clamp(ai->currentWaypoint, 0, static_cast<int>(points.size()) - 1));
    float leftOnLeg = 0;
    for (float t = kLeadStep; t <= kMaxLead; t += kLeadStep) {
        float travel = speed * kLeadStep;
        for (size_t guard = 0; travel > 0 && guard < points.size() + 1; ++guard) {
            const GameObject* w = points[next].get();
            if (!w) return at;
            const Vector3 goal{w->transform().position().x, at.y, w->transform().position().z};
            leftOnLeg = Vector3::distance(p, goal);
            if (leftOnLeg > travel) {
                p = p + (goal - p) * (travel / leftOnLeg);
                travel = 0;
            } else {
                p = goal;
                travel -= leftOnLeg;
                next = (next + 1) % points.size();
            }
        }
        if (Vector3::distance(from, p) <= kOwnSpeed * t) return p;
    }
    return p;
}

// Beyond ramming distance the AI laps the arena's route; the autopilot's route is one point
// kept on its target, so it hunts the target down as a player would.
void huntTarget(Runtime& rt, GameObject& car, Ref<GameObject>& routePoint) {
    auto* ai = car.getComponent<AICarController>();
    GameObject* target = ai ? ai->CarDestination.get() : nullptr;
    if (!target) return;
    if (!routePoint) {
        rt.build([&] {
            GameObject& route = GameObject::create("AutopilotRoute");
            GameObject& point = GameObject::create("AutopilotTarget", &route.transform());
            route.addComponent<AIWaypointsContainer>().waypoints.emplace_back(point);
            routePoint = &point;
        });
    }
    routePoint->transform().setPosition(interceptPoint(*target, car.transform().position()));
    ai->waypointsContainer = routePoint->transform().parent()->gameObject().getComponent<AIWaypointsContainer>();
}

// Derby and VS: the autopilot hunts a patrolling target down and otherwise laps the arena's
// route as the opponents do.
void huntPatroller(Runtime& rt, GameObject& car, Ref<GameObject>& routePoint, const Ref<AIWaypointsContainer>& arena) {
    auto* ai = car.getComponent<AICarController>();
    GameObject* target = ai ? ai->CarDestination.get() : nullptr;
    if (!ai) return;
    if (target && patroller(*target)) huntTarget(rt, car, routePoint);
    else ai->waypointsContainer = arena;
}

// The autopilot's trigger finger: fire held while a live opponent is inside the player's gun's
// range and cone, let go otherwise, through the HUD as the fire control does.
void holdFire(Runtime& rt, GamePlayHud& hud, bool& held) {
    GameObject* player = hud.Player.get();
    const ShootController* gun = player ? player->getComponentInChildren<ShootController>() : nullptr;
    bool aim = false;
    if (gun && gun->isActiveAndEnabled()) {
        const Transform& t = gun->transform();
        for (GameObject* e : rt.findAllWithTag(Tags::Enemy)) {
            const auto* h = e->getComponent<HealthScript>();
            if (!h || !h->enabled()) continue;
            const Vector3 to = e->transform().position() - t.position();
            aim |= to.magnitude() <= gun->rang && Vector3::angle(to, t.forward()) <= gun->shootAngle;
        }
    }
    if (aim && !held) hud.gun_fire();
    if (!aim && held) hud.gun_release();
    held = aim;
}

// The autopilot's power-ups, as a player would use them: a rocket at a live opponent straight
// ahead and in range (one at a time, so it can land), a shield when health runs low.
void usePowerUps(GamePlayHud& hud, double& lastRocketAt) {
    GameObject* car = hud.Player.get();
    if (!car) return;
    constexpr float kRange = 50, kCone = 0.985f, kLowHealth = 0.5f; // cone: about 10 degrees
    constexpr double kRocketGap = 1.5;
    if (auto* h = car->getComponent<HealthScript>())
        if (h->currentHealth < kLowHealth * h->startingHealth && hud.state.canRaiseShield()) hud.ShieldActiveButton();
    if (!hud.state.canFireRocket() || Time::time() - lastRocketAt < kRocketGap) return;
    const Vector3 at = car->transform().position(), ahead = car->transform().forward();
    for (GameObject* e : Runtime::get().findAllWithTag(Tags::Enemy)) {
        auto* h = e->getComponent<HealthScript>();
        if (!h || !h->enabled() || !e->activeInHierarchy()) continue;
        const Vector3 to = e->transform().position() - at;
        const float d = to.magnitude();
        if (d > kRange || d < 1e-3f || Vector3::dot(to * (1 / d), ahead) < kCone) continue;
        hud.FireRocket();
        lastRocketAt = Time::time();
        return;
    }
}

// While the wave change plays the HUD is hidden and a player has no controls; the autopilot
// lets go too (brake held), or under the sequence's low gravity it can leap the arena's wall.
void handsOff(GameObject& car, bool off) {
    auto* ai = car.getComponent<AICarController>();
    if (!ai || ai->enabled() == !off) return;
    ai->setEnabled(!off);
    if (!off) return;
    if (auto* vc = car.getComponent<VehicleController>()) {
        vc->gasInput = 0;
        vc->steerInput = 0;
        vc->brakeInput = 1;
    }
}

// A returning player skips a level's intro as soon as it is offered: the skip button.
void skipIntro(Runtime& rt) {
    const auto* intro = rt.findObjectOfType<mode2levels>();
    GameObject* skip = intro ? intro->skipbutton.get() : nullptr;
    if (!skip || !skip->activeInHierarchy()) return;
    if (auto* b = skip->getComponent<Button>()) b->press();
}

// Health components of the opponents at the start; destroyed ones are counted at the end.
int destroyedOpponents(const std::vector<Ref<HealthScript>>& opponents) {
    int n = 0;
    for (auto& h : opponents)
        if (!h || h->currentHealth < 0 || !h->gameObject().activeInHierarchy() || !h->enabled()) ++n;
    return n;
}

} // namespace

uint64_t SimRunner::stateHash(Application& app) {
    uint64_t h = 1469598103934665603ULL;
    for (GameObject* root : app.runtime().rootObjects()) {
        // The view is no part of the match: how the camera follows, and the crowd turning to
        // face it, leave the state alone.
        if (root->compareTag(Tags::MainCamera)) continue;
        std::vector<const Transform*> stack{&root->transform()};
        while (!stack.empty()) {
            const Transform* t = stack.back();
            stack.pop_back();
            if (t->gameObject().getComponent<LookTowards>()) continue;
            // The canvas is the view of the match, not the match: its elements are left out,
            // so the HUD's look can change without moving the pinned results.
            if (t->gameObject().getComponent<engine::RectTransform>()) continue;
            Vector3 p = t->position();
            Quaternion q = t->rotation();
            // Rounded so the hash reads the simulation, not the last bits of float noise.
            int32_t v[7] = {static_cast<int32_t>(std::lround(p.x * 1000)), static_cast<int32_t>(std::lround(p.y * 1000)),
                            static_cast<int32_t>(std::lround(p.z * 1000)), static_cast<int32_t>(std::lround(q.x * 10000)),
                            static_cast<int32_t>(std::lround(q.y * 10000)), static_cast<int32_t>(std::lround(q.z * 10000)),
                            static_cast<int32_t>(std::lround(q.w * 10000))};
            h = fnv(h, t->gameObject().name().data(), t->gameObject().name().size());
            h = fnv(h, v, sizeof v);
            bool active = t->gameObject().activeSelf();
            h = fnv(h, &active, sizeof active);
            for (Transform* c : t->children()) stack.push_back(c);
        }
    }
    for (auto& [k, val] : app.store().all()) {
        h = fnv(h, k.data(), k.size());
        h = fnv(h, &val, sizeof val);
    }
    return h;
}

SimRunner::Result SimRunner::run(Application& app, const Options& o) {
    Runtime& rt = app.runtime();
    Result r;
    // The first write that failed; a win that was not saved is not reported as a clean win.
    auto noteWriteFailure = [&] {
        if (r.error.empty() && (Prefs::hasUnsaved() || !Prefs::lastWriteError().empty())) r.error = Prefs::lastWriteError();
    };
    if (o.mode) Prefs::setInt(PrefStrings::ModeSelection, *o.mode);
    if (o.level) Prefs::setInt(PrefStrings::SelectedLevel, *o.level);
    if (o.vehicle) Prefs::setInt(PrefStrings::SelectedBus, *o.vehicle);
    if (o.arena) Prefs::setInt(PrefStrings::EnvironmentSelection, *o.arena);
    if (o.players) Prefs::setInt(PrefStrings::PlayerCount, *o.players);
    // A Flag match with no count saved has the menu's default of three vehicles.
    if (Prefs::getInt(PrefStrings::ModeSelection) == 2 && Prefs::getInt(PrefStrings::PlayerCount) <= 0)
        Prefs::setInt(PrefStrings::PlayerCount, 3);
    noteWriteFailure();
    std::map<std::string, int> before = app.store().all();

    // As a player would: start-up, the menu, then into the match.
    app.start();
    for (int i = 0; i < 120 && rt.activeScene() != Constant::HomeScreen; ++i) rt.runFrames(1);
    double startedAt = Time::time();
    SceneFlow::loadGameplayScene();
    rt.runFrames(1);

    // Opponents are gathered as they appear (waves arrive later); the player is the HUD's.
    std::vector<Ref<HealthScript>> opponents;
    auto gather = [&] {
        for (GameObject* e : rt.findAllWithTag(Tags::Enemy))
            if (auto* h = e->getComponent<HealthScript>()) {
                bool known = false;
                for (auto& o : opponents) known |= o.get() == h;
                if (!known) opponents.emplace_back(h);
            }
    };
    bool autopiloted = false;
    bool fireHeld = false;
    Ref<GameObject> routePoint;
    Ref<AIWaypointsContainer> arenaRoute; // the autopilot's route while it waits for rammers
    Ref<GameObject> playerCar;
    // A seeded reaction time before the autopilot takes the wheel.
    const double engageAt = Time::time() + Random::range(0.0f, 2.5f);
    double lastRocketAt = -1e9;
    FlagAutopilot flagPlay;
    const bool flagMatch = Prefs::getInt(PrefStrings::ModeSelection) == 2;

    r.outcome = "limit";
    std::string endedBy = "limit";
    std::optional<int> playerFlags;
    MatchWatch watch;
    int levelPlayed = Prefs::getInt(PrefStrings::SelectedLevel);
    double endedAt = -1;
    int flags = -1; // the player's, at the end of a Flag match
    while (Time::time() - startedAt < o.limitSeconds) {
        rt.runFrames(3);
        skipLesson(rt);
        noteWriteFailure();
        if (!o.watchIntro) skipIntro(rt);
        gather();
        auto* hud = rt.findObjectOfType<GamePlayHud>();
        // The level the match was built from, which the HUD holds after any fallback.
        if (hud) levelPlayed = hud->SelectedLevel;
        // Without the HUD the wave change plays: nobody has controls, standing still is fine.
        watch.sample(rt, Time::time() - startedAt, hud != nullptr);
        if (o.autopilot && !autopiloted && hud && hud->Player && Time::time() >= engageAt) {
            engageAutopilot(rt, *hud->Player);
            if (auto* ai = hud->Player->getComponent<AICarController>()) arenaRoute = ai->waypointsContainer;
            autopiloted = true;
            playerCar = hud->Player.get();
        }
        if (autopiloted && playerCar) handsOff(*playerCar, !hud);
        if (autopiloted && hud && hud->Player) {
            // A racer keeps to the way to the line; it still shoots what comes into its sights.
            const bool race = racing(*hud->Player);
            if (flagMatch) flagPlay.step(rt, *hud, *hud->Player);
            else if (!race) retarget(rt, *hud->Player);
            if (Prefs::getInt(PrefStrings::ModeSelection) == 1) {
                if (!race) huntTarget(rt, *hud->Player, routePoint);
                holdFire(rt, *hud, fireHeld);
            } else if (Prefs::getInt(PrefStrings::ModeSelection) != 2 && !race) {
                // Rammers come to the player round the arena's route; a patroller has to be hunted.
                huntPatroller(rt, *hud->Player, routePoint, arenaRoute);
            }
        }
        if (autopiloted && hud && !flagMatch) usePowerUps(*hud, lastRocketAt);
        if (endedAt < 0 && hud && hud->matchEnded) {
            r.outcome = hud->matchFailed ? "lost" : "won";
            const bool timeUp = hud->state.modeType == ModeType::Flag && hud->state.timeIsUp();
            endedBy = timeUp ? "timeUp" : r.outcome;
            // Flag pays by the player's flags: the results table's own row.
            for (const FlagResultStore& row : hud->state.flagResultStore)
                if (row.playerName == "You") playerFlags = row.flagCount;
            endedAt = Time::time();
            r.kills = destroyedOpponents(opponents);
            if (GameObject* p = hud->Player.get())
                if (auto* f = p->getComponent<FlagModeScript>()) flags = f->flagCount;
        }
        // After a win the pay-out runs on a timer; let it finish (real frames, the time
        // scale may be frozen by then).
        if (endedAt >= 0) {
            rt.advance(15.0);
            noteWriteFailure();
            break;
        }
    }
    if (r.outcome == "limit") r.kills = destroyedOpponents(opponents);
    r.gameSeconds = (endedAt >= 0 ? endedAt : Time::time()) - startedAt;

    // One last try, as the game would on its next write; what still fails is reported.
    if (Prefs::hasUnsaved()) Prefs::retryUnsaved();
    noteWriteFailure();
    std::map<std::string, int> after = app.store().all();
    nlohmann::json changed = nlohmann::json::object();
    for (auto& [k, v] : after) {
        auto it = before.find(k);
        int old = it == before.end() ? 0 : it->second;
        if (old != v) changed[k] = {{"from", old}, {"to", v}};
    }
    int coinsBefore = before.count(PrefStrings::Coins) ? before[PrefStrings::Coins] : 0;
    r.coins = Prefs::getInt(PrefStrings::Coins) - coinsBefore;
    char hash[17];
    std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(stateHash(app)));
    nlohmann::json out = {{"outcome", r.outcome},
                          {"mode", Prefs::getInt(PrefStrings::ModeSelection)},
                          {"level", levelPlayed},
                          {"gameSeconds", std::round(r.gameSeconds * 100.0) / 100.0},
                          {"kills", r.kills},
                          {"coins", r.coins},
                          {"keysChanged", changed},
                          {"seed", Random::currentSeed()},
                          {"hash", hash}};
    // For the sweep over every level: why the match ended and how its AI vehicles did.
    out["endedBy"] = endedBy;
    auto side = [](MatchWatch::Vehicle::Side s) {
        using S = MatchWatch::Vehicle::Side;
        return s == S::Player ? "player" : s == S::Mate ? "mate" : "opponent";
    };
    auto secs = [](double t) { return std::round(t * 100.0) / 100.0; };
    auto tenth = [](float m) { return std::isfinite(m) ? nlohmann::json(std::round(m * 10.0) / 10.0) : nlohmann::json(nullptr); };
    nlohmann::json vehicles = nlohmann::json::array();
    nlohmann::json longest = nullptr;
    for (const MatchWatch::Vehicle& v : watch.vehicles()) {
        nlohmann::json j = {{"name", v.name},
                            {"side", side(v.side)},
                            {"from", secs(v.firstSeen)},
                            {"idle", secs(v.longestIdle)},
                            {"idleFrom", secs(v.longestIdleFrom)},
                            {"moved", tenth(v.farthest)},
                            {"at", {tenth(v.last.x), tenth(v.last.y), tenth(v.last.z)}},
                            {"destroyed", v.destroyed}};
        if (v.aiOffAt) j["aiOffAt"] = secs(*v.aiOffAt);
        if (v.destroyedAt) j["destroyedAt"] = secs(*v.destroyedAt);
        if (v.longestWreckChase > 0) {
            j["wreckChase"] = secs(v.longestWreckChase);
            j["wreckChaseFrom"] = secs(v.longestWreckChaseFrom);
        }
        vehicles.push_back(j);
        if (v.side == MatchWatch::Vehicle::Side::Opponent && (longest.is_null() || v.longestIdle > longest["seconds"].get<double>()))
            longest = {{"name", v.name}, {"seconds", secs(v.longestIdle)}, {"from", secs(v.longestIdleFrom)}};
    }
    out["vehicles"] = vehicles;
    // The results table's count is what the time-up paid by; a flag driven through in the
    // frames before the end was seen would count in the car's own tally only.
    if (playerFlags) out["flags"] = *playerFlags;
    else if (flags >= 0 && flagMatch) out["flags"] = flags;
    out["longestIdle"] = longest;
    out["nan"] = watch.nan() ? nlohmann::json{{"object", watch.nan()->object}, {"at", secs(watch.nan()->at)}}
                             : nlohmann::json(nullptr);
    if (!r.error.empty()) {
        out["error"] = r.error;
        out["unsaved"] = Prefs::hasUnsaved();
    }
    r.json = out.dump();
    return r;
}
