#include "app/FlagAutopilot.h"

#include <algorithm>
#include <cmath>

#include "engine/nav/NavMesh.h"
#include "engine/nav/NavSystem.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/vehicle/VehicleController.h"
#include "game/arena/DownCollider.h"
#include "game/arena/SpiderController.h"
#include "game/arena/healthactive.h"
#include "game/match/FlagDroper.h"
#include "game/match/FlagsActiveDeactive.h"
#include "game/match/GamePlayHud.h"
#include "game/state/Tags.h"
#include "game/vehicles/AICarController.h"
#include "game/vehicles/AIWaypointsContainer.h"
#include "game/vehicles/HealthScript.h"
#include "game/weapons/Rocket3D.h"
#include "game/weapons/shield3D.h"

using namespace engine;

namespace {

constexpr float kLookAhead = 0.6f;      // s: opponents are judged where they will be
constexpr float kThreat = 11;           // m: closer and closing, the autopilot gets out of the way
constexpr float kSpiderRadius = 11;     // m round a spider's body its legs reach, with room
constexpr float kHurdleRadius = 4.5f;   // m round a hammer, a turbine, a spring
constexpr float kKillMargin = 4;        // m kept off a kill volume's edge
constexpr float kKillReach = 5;         // m: a target nearer a kill volume is left alone (the car is longer than its reach)
constexpr float kReverseWhenStuck = 1.2f; // s: the AI's own stuck reverse, left alone
constexpr double kOpenHold = 1.5;       // s an open-ground point is kept
constexpr float kBoostHeld = 2, kBoostIdle = 1;
constexpr float kWallRoom = 9;          // m of open ground wanted round a place to wait
constexpr float kShieldLead = 0.8f;     // s before a ram that the shield goes up
constexpr float kStuckKmh = 5;          // below this with the throttle on, the car is held
constexpr double kStuckSeconds = 0.35;
constexpr float kTurnReach = 10;        // m out to the side of a point that asks for a full turn
constexpr float kKillTurn = 3;          // m: a nose this near a kill volume turns away
constexpr double kReverseTry = 0.8;     // s of backing out that must get the car moving
constexpr float kNearKillSpeed = 22;    // km/h: the most near a kill volume

Vector3 flat(Vector3 v) { return {v.x, 0, v.z}; }
float flatDistance(const Vector3& a, const Vector3& b) { return flat(a - b).magnitude(); }

// Distance from p to the segment a-b on the ground, and where along it (0..1) the nearest point is.
float segmentDistance(const Vector3& a, const Vector3& b, const Vector3& p, float* along = nullptr) {
    const Vector3 ab = flat(b - a), ap = flat(p - a);
    const float len2 = ab.sqrMagnitude();
    const float t = len2 < 1e-6f ? 0.0f : std::clamp(Vector3::dot(ap, ab) / len2, 0.0f, 1.0f);
    if (along) *along = t;
    return (ap - ab * t).magnitude();
}

bool alive(GameObject& e) {
    const auto* h = e.getComponent<HealthScript>();
    return e.activeInHierarchy() && h && h->enabled() && !h->wreck;
}

} // namespace

void FlagAutopilot::look(Runtime& rt) {
    opponents_.clear();
    for (GameObject* e : rt.findAllWithTag(Tags::Enemy)) {
        if (!alive(*e)) continue;
        const auto* rb = e->getComponent<Rigidbody>();
        const Vector3 v = rb ? rb->velocity() : Vector3{};
        const Vector3 p = e->transform().position();
        opponents_.push_back({p + flat(v) * kLookAhead, p, v});
    }
    if (mapped_) return;
    mapped_ = true;
    // Hazards stand where the arena put them; the kill volume's size is its trigger's.
    for (DownCollider* k : rt.findObjectsOfType<DownCollider>()) {
        float r = 5;
        if (const auto* box = k->getComponent<BoxCollider>())
            r = 0.5f * std::hypot(box->size().x, box->size().z);
        Hazard h{k->transform().position(), r + kKillMargin, true};
        if (const auto* box = k->getComponent<BoxCollider>()) h.half = {box->size().x * 0.5f, 0, box->size().z * 0.5f};
        h.yaw = k->transform().rotation();
        hazards_.push_back(h);
    }
    for (SpiderController* s : rt.findObjectsOfType<SpiderController>()) hazards_.push_back({s->transform().position(), kSpiderRadius, false});
    for (GameObject* h : rt.findAllWithTag(Tags::Hurdle)) hazards_.push_back({h->transform().position(), kHurdleRadius, false});
    // Open ground: the arena's own route and the flag places.
    std::vector<Vector3> points;
    for (AIWaypointsContainer* route : rt.findObjectsOfType<AIWaypointsContainer>()) {
        if (routePoint_ && &route->gameObject() == &routePoint_->transform().parent()->gameObject()) continue;
        for (auto& w : route->waypoints)
            if (GameObject* g = w.get()) points.push_back(g->transform().position());
    }
    if (auto* spawner = rt.findObjectOfType<FlagsActiveDeactive>())
        for (auto& f : spawner->Flags)
            if (GameObject* g = f.get()) points.push_back(g->transform().position());
    for (const Vector3& p : points)
        if (!nearHazard(p, 2) && killEdge(p) > 8) openPoints_.push_back(p);
}

float FlagAutopilot::killEdge(const Vector3& p) const {
    float best = 1e9f;
    for (const Hazard& h : hazards_) {
        if (!h.kills) continue;
        const Vector3 local = h.yaw.inverse() * flat(p - h.at);
        const float dx = std::max(std::fabs(local.x) - h.half.x, 0.0f), dz = std::max(std::fabs(local.z) - h.half.z, 0.0f);
        best = std::min(best, std::hypot(dx, dz));
    }
    return best;
}

bool FlagAutopilot::nearHazard(const Vector3& p, float margin) const {
    for (const Hazard& h : hazards_)
        if (flatDistance(p, h.at) < h.radius + margin) return true;
    return false;
}

bool FlagAutopilot::hazardFree(const Vector3& from, const Vector3& to) const {
    for (const Hazard& h : hazards_)
        if (segmentDistance(from, to, h.at) < h.radius) return false;
    return true;
}

float FlagAutopilot::nearestOpponent(const Vector3& p) const {
    float best = 1e9f;
    for (const Opponent& o : opponents_) best = std::min(best, flatDistance(p, o.at));
    return best;
}

float FlagAutopilot::opponentsBeside(const Vector3& from, const Vector3& to) const {
    float best = 1e9f;
    for (const Opponent& o : opponents_) best = std::min(best, segmentDistance(from, to, o.at));
    return best;
}

bool FlagAutopilot::reachableFirst(const Vector3& me, const Vector3& target) const {
    const float mine = flatDistance(me, target);
    if (mine < 8) return true;
    // Held on to once chosen, so it is not dropped at every small change.
    const float factor = goal_ == Goal::Flag ? 0.7f : 0.9f;
    for (const Opponent& o : opponents_)
        if (flatDistance(o.now, target) < mine * factor) return false;
    return true;
}

// Away from the opponents, on open ground the car can drive straight to, without turning back
// on itself unless it must.
Vector3 FlagAutopilot::openGround(Runtime& rt, const Vector3& me, const Vector3& heading) const {
    std::vector<Vector3> candidates = openPoints_;
    const NavSystem* nav = rt.getSystem<NavSystem>();
    const NavMesh* mesh = nav && nav->hasNavMesh() ? nav->navMesh().get() : nullptr;
    constexpr int kRing = 12;
    constexpr float kRingRadius = 18;
    for (int i = 0; i < kRing; ++i) {
        const float a = 6.2831853f * static_cast<float>(i) / kRing;
        const Vector3 p = me + Vector3{std::sin(a), 0, std::cos(a)} * kRingRadius;
        if (mesh && mesh->raycast(me, p)) continue; // a wall or an obstacle on the way
        if (nearHazard(p, 1) || killEdge(p) < 8) continue;
        candidates.push_back(p);
    }
    Vector3 best = me;
    float bestScore = -1e9f;
    const Vector3 dir = flat(heading).normalized();
    for (const Vector3& c : candidates) {
        const float d = flatDistance(me, c);
        if (d < 4) continue;
        float score = std::min(nearestOpponent(c), 40.0f) - 0.25f * d;
        score += std::min(opponentsBeside(me, c), 15.0f) * 0.8f;
        score += 5 * Vector3::dot(flat(c - me).normalized(), dir);
        if (!hazardFree(me, c)) score -= 15;
        if (mesh) {
            // Room all round: a car against a wall can be pinned there.
            int walls = 0;
            for (int k = 0; k < 8; ++k) {
                const float b = 0.785398f * static_cast<float>(k);
                walls += mesh->raycast(c, c + Vector3{std::sin(b), 0, std::cos(b)} * kWallRoom) ? 1 : 0;
            }
            score -= 3.0f * static_cast<float>(walls);
        }
        if (flatDistance(c, openTarget_) < 2) score += 4; // keep to a choice
        if (score > bestScore) bestScore = score, best = c;
    }
    return best;
}

// The way to a target past a hazard standing in it: a point beside the hazard first.
Vector3 FlagAutopilot::detour(const Vector3& me, const Vector3& target) const {
    const Hazard* first = nullptr;
    float firstAlong = 2;
    for (const Hazard& h : hazards_) {
        float along = 0;
        if (segmentDistance(me, target, h.at, &along) < h.radius && along > 0 && along < 1 && along < firstAlong)
            first = &h, firstAlong = along;
    }
    if (!first || flatDistance(me, first->at) < first->radius) return target;
    const Vector3 way = flat(target - me).normalized();
    Vector3 side{way.z, 0, -way.x};
    const Vector3 off = flat(me - first->at);
    if (Vector3::dot(side, off) < 0) side = side * -1.0f;
    return first->at + side * (first->radius + 3);
}

void FlagAutopilot::drive(Runtime& rt, GameObject& car, const Vector3& target, float speedCap) {
    auto* ai = car.getComponent<AICarController>();
    if (!ai) return;
    if (!routePoint_) {
        rt.build([&] {
            GameObject& route = GameObject::create("AutopilotRoute");
            GameObject& point = GameObject::create("AutopilotTarget", &route.transform());
            route.addComponent<AIWaypointsContainer>().waypoints.emplace_back(point);
            routePoint_ = &point;
        });
    }
    routePoint_->transform().setPosition(target);
    ai->waypointsContainer = routePoint_->transform().parent()->gameObject().getComponent<AIWaypointsContainer>();
    ai->CarDestination = routePoint_.get();
    // The AI backs off after a contact to ram again; a player in a Flag match drives on, as a
    // car slowed to a stop is hurt by five times the other's speed. Its stuck reverse stays.
    VehicleController* vc = ai->carController.get();
    if (!vc) return;
    if (vc->direction == -1 && ai->resetTime < kReverseWhenStuck) vc->direction = 1;
    // Nose against something and hardly moving: back out now rather than wait to be rammed
    // standing; the AI's own stuck check takes it from there.
    const double now = Time::time();
    if (vc->speed < kStuckKmh && vc->direction == 1) {
        if (slowSince_ < 0) slowSince_ = now;
        // The AI's stuck check reverses only as its stuck time reaches the mark, so put the car
        // in reverse here as well as moving the time there.
        if (now - slowSince_ > kStuckSeconds) {
            ai->resetTime = std::max(ai->resetTime, kReverseWhenStuck);
            vc->direction = -1;
        }
    } else {
        slowSince_ = -1;
    }
    // Held both ways (pinned to a wall by an opponent): rock forward and back rather than
    // stand. Above walking pace a ram costs only the car's own speed.
    if (vc->direction == -1 && ai->resetTime >= kReverseWhenStuck) {
        if (reverseSince_ < 0) reverseSince_ = now;
        if (now - reverseSince_ > kReverseTry && vc->speed < kStuckKmh) {
            vc->direction = 1;
            ai->resetTime = 0;
            reverseSince_ = -1;
        }
    } else {
        reverseSince_ = -1;
    }
    // Never back into a kill volume: the way behind is judged as the way ahead is.
    if (vc->direction == -1) {
        const Vector3 at = car.transform().position(), back = flat(car.transform().forward()) * -1.0f;
        for (const Hazard& h : hazards_)
            if (h.kills && (killEdge(at + back * 4) < 1.5f || killEdge(at + back * 8) < 1.5f)) {
                vc->direction = 1;
                ai->resetTime = 0;
            }
    }
    // A speed cap through the AI's brake-zone reading, while no real zone holds the car.
    if (speedCap > 0) {
        ai->inBrakeZone = true;
        ai->maximumSpeedInBrakeZone = speedCap;
        capped_ = true;
    } else if (capped_) {
        ai->inBrakeZone = false;
        ai->maximumSpeedInBrakeZone = 0;
        capped_ = false;
    }
}

void FlagAutopilot::powerUps(GamePlayHud& hud, GameObject& car) {
    const Vector3 at = car.transform().position(), ahead = car.transform().forward();
    const auto* rb = car.getComponent<Rigidbody>();
    const Vector3 v = rb ? rb->velocity() : Vector3{};
    const auto* h = car.getComponent<HealthScript>();
    const float health = h && h->startingHealth > 0 ? h->currentHealth / h->startingHealth : 1;
    if (hud.state.canRaiseShield()) {
        // Up just before a hit that is coming: an opponent close and closing fast.
        bool hit = false;
        for (const Opponent& o : opponents_) {
            const Vector3 to = flat(o.now - at);
            const float d = to.magnitude();
            const float closing = d > 1e-3f ? Vector3::dot(flat(o.velocity - v), to * (-1 / d)) : 0;
            // Standing, a ram costs five times the rammer's speed: worth a shield at any health.
            hit |= v.magnitude() < 2.5f && closing > 3 && (d < 10 || d / closing < kShieldLead);
            hit |= d < 8 && closing > 5 && health < 0.9f;
            hit |= d < kChaseDistance && health < 0.35f;
        }
        if (hit) hud.ShieldActiveButton();
    }
    constexpr float kRange = 45, kCone = 0.985f; // about 10 degrees either side
    constexpr double kRocketGap = 1.5;
    if (!hud.state.canFireRocket() || Time::time() - lastRocketAt_ < kRocketGap) return;
    for (const Opponent& o : opponents_) {
        const Vector3 to = o.now - at;
        const float d = to.magnitude();
        if (d > kRange || d < 1e-3f || Vector3::dot(to * (1 / d), ahead) < kCone) continue;
        hud.FireRocket();
        lastRocketAt_ = Time::time();
        return;
    }
}

void FlagAutopilot::step(Runtime& rt, GamePlayHud& hud, GameObject& car) {
    look(rt);
    const Vector3 me = car.transform().position();
    const Vector3 heading = car.transform().forward();
    const auto* rb = car.getComponent<Rigidbody>();
    const Vector3 v = rb ? rb->velocity() : Vector3{};
    const auto* health = car.getComponent<HealthScript>();
    const float hp = health && health->startingHealth > 0 ? health->currentHealth / health->startingHealth : 1;

    // The flag on show and the bundles it may take, nearest first.
    Goal goal = Goal::None;
    Vector3 target = me;
    float targetDistance = 1e9f;
    auto offer = [&](Goal g, const Vector3& p) {
        const float d = flatDistance(me, p);
        if (d < targetDistance) goal = g, target = p, targetDistance = d;
    };
    if (hp < 0.55f || (hp < 0.8f && !opponents_.empty())) {
        for (healthactive* pick : rt.findObjectsOfType<healthactive>()) {
            if (pick->taken || killEdge(pick->transform().position()) < kKillReach) continue;
            const Vector3 p = pick->transform().position();
            if (hp < 0.55f || (flatDistance(me, p) < 25 && nearestOpponent(p) > kChaseDistance)) offer(Goal::Health, p);
        }
    }
    if (goal == Goal::None) {
        if (auto* spawner = rt.findObjectOfType<FlagsActiveDeactive>())
            if (GameObject* f = spawner->shownFlag(); f && f->activeInHierarchy() && killEdge(f->transform().position()) > kKillReach &&
                                                      reachableFirst(me, f->transform().position()))
                offer(Goal::Flag, f->transform().position());
        for (FlagDroper* b : rt.findObjectsOfType<FlagDroper>()) {
            const Vector3 p = b->transform().position();
            // Beside a kill volume only with nobody about to push the car in.
            if (killEdge(p) < kKillReach || (killEdge(p) < kKillMargin + 3 && nearestOpponent(p) < 25)) continue;
            if (b->start && (nearestOpponent(p) > 10 || flatDistance(me, p) < 10)) offer(Goal::Bundle, p);
        }
    }
    if (goal == Goal::None) {
        auto lying = [&](Component& c) {
            const Vector3 p = c.transform().position();
            if (killEdge(p) > kKillReach && flatDistance(me, p) < 35 && nearestOpponent(p) > 18 && opponentsBeside(me, p) > 10) offer(Goal::PowerUp, p);
        };
        for (shield3D* s : rt.findObjectsOfType<shield3D>()) lying(*s);
        for (Rocket3D* r : rt.findObjectsOfType<Rocket3D>()) lying(*r);
    }

    // An opponent about to ram: out of its way, unless the goal is right here.
    bool threatened = false;
    for (const Opponent& o : opponents_) {
        const Vector3 to = flat(o.at - me);
        const float d = to.magnitude();
        const float closing = d > 1e-3f ? Vector3::dot(flat(o.velocity - v), to * (-1 / d)) : 0;
        threatened |= d < kThreat && (closing > 0 || d < 6);
    }
    if (goal != Goal::None && threatened && targetDistance > 8 && goal != Goal::Health) goal = Goal::None;

    if (goal == Goal::None) {
        if (Time::time() >= openUntil_ || threatened || flatDistance(me, openTarget_) < 6) {
            openTarget_ = openGround(rt, me, heading);
            openUntil_ = Time::time() + kOpenHold;
        }
        goal = Goal::Open;
        target = openTarget_;
    }
    goal_ = goal;
    const Vector3 aim = detour(me, target);
    // Slow near a kill volume: the AI drives through its target and on, and would run in.
    float cap = 0;
    for (const Hazard& h : hazards_) {
        if (!h.kills) continue;
        const float towards = Vector3::dot(flat(v), flat(h.at - me).normalized());
        const bool targetBeside = killEdge(target) < kKillMargin + 4 && flatDistance(me, target) < 20;
        if ((killEdge(me) < 6 + towards * 0.8f && towards > 0) || targetBeside) cap = kNearKillSpeed;
    }
    // A target behind: the AI steers by how far to the side its way leads, which is next to
    // nothing straight behind, so the turn is asked for with a point out to the side.
    Vector3 way = aim;
    const Vector3 nose = flat(heading).normalized();
    const Vector3 right{nose.z, 0, -nose.x};
    const Vector3 to = flat(aim - me);
    if (to.magnitude() > 3 && Vector3::dot(to, nose) < 0.4f * to.magnitude()) {
        const NavSystem* nav = rt.getSystem<NavSystem>();
        const NavMesh* mesh = nav && nav->hasNavMesh() ? nav->navMesh().get() : nullptr;
        float side = Vector3::dot(to, right) >= 0 ? 1.0f : -1.0f;
        auto turnPoint = [&](float s) { return me + (right * (s * 0.9f) + nose * 0.45f).normalized() * kTurnReach; };
        const Vector3 first = turnPoint(side);
        if ((mesh && mesh->raycast(me, first)) || killEdge(first) < kKillTurn) side = -side;
        way = turnPoint(side);
    }
    // Heading for a kill volume (a wide turn, a push): turn away from it first.
    for (const Hazard& h : hazards_)
        if (h.kills && (killEdge(me + nose * 3) < kKillTurn || killEdge(me + nose * 7) < kKillTurn)) {
            way = me + flat(me - h.at).normalized() * 15;
            cap = kNearKillSpeed;
        }
    drive(rt, car, way, cap);

    // Boost on a clear, straight run: nobody ahead to meet at speed (the player's own speed is
    // its damage in a crash), no hazard, the target well off.
    if (auto* vc = car.getComponent<VehicleController>()) {
        bool clear = flatDistance(me, aim) > 15 && hazardFree(me, me + flat(heading) * 20);
        const Vector3 toAim = flat(aim - me).normalized();
        clear = clear && Vector3::dot(toAim, flat(heading).normalized()) > 0.97f;
        for (const Opponent& o : opponents_) {
            const Vector3 to = flat(o.at - me);
            if (to.magnitude() < 20 && Vector3::dot(to.normalized(), flat(heading).normalized()) > 0.5f) clear = false;
        }
        vc->boostInput = clear && vc->speed < 110 ? kBoostHeld : kBoostIdle;
    }
    powerUps(hud, car);
}
