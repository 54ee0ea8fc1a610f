// What the weapon kit costs a physics step: 32 AI vehicles in arena 0 stepping alone, then with
// 200 projectiles in flight (bullets without a body; rockets with a kinematic body and a
// trigger, and each of those alone), and hit-scan shots fired from the vehicles. Time (the
// median step, which other processes on the machine disturb least) and, where the kernel lets
// us count them, instructions, in one run. Projectiles that hit or expire are replaced between
// steps, outside what is measured, so there are always 200 in flight.
//
//   weapons_bench                    everything, time and instructions
//   weapons_bench callgrind STEPS [hitscan]   the same runs (or the shots only) with only the
//                                    measured parts instrumented:
//     valgrind --tool=callgrind --instr-atstart=no build/default/bench/weapons_bench callgrind 200
//     (one dump per part: "alone", "bullets", "rockets", "body-only", "trigger-only",
//     "hitscan-aimed", "hitscan-random")
#include <linux/perf_event.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <valgrind/callgrind.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "content/ArenaSandbox.h"
#include "engine/core/Engine.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/store/Prefs.h"
#include "engine/weapons/Projectile.h"
#include "engine/weapons/ProjectileDamage.h"
#include "engine/weapons/WeaponLauncher.h"
#include "Median.h"

using namespace engine;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kVehicles = 32;
constexpr int kProjectiles = 200;
constexpr int kWarmup = 50;

bool gCallgrind = false;

// User-space instructions retired by this thread; -1 when the kernel does not allow counting.
class InstructionCounter {
public:
    InstructionCounter() {
        perf_event_attr a{};
        a.type = PERF_TYPE_HARDWARE;
        a.size = sizeof(a);
        a.config = PERF_COUNT_HW_INSTRUCTIONS;
        a.disabled = 1;
        a.exclude_kernel = 1;
        a.exclude_hv = 1;
        fd_ = static_cast<int>(syscall(SYS_perf_event_open, &a, 0, -1, -1, 0));
    }
    ~InstructionCounter() {
        if (fd_ >= 0) close(fd_);
    }
    bool available() const { return fd_ >= 0; }
    void start() {
        if (fd_ >= 0) ioctl(fd_, PERF_EVENT_IOC_ENABLE, 0);
        if (gCallgrind) CALLGRIND_START_INSTRUMENTATION;
    }
    void stop() {
        if (gCallgrind) CALLGRIND_STOP_INSTRUMENTATION;
        if (fd_ >= 0) ioctl(fd_, PERF_EVENT_IOC_DISABLE, 0);
    }
    long long take() {
        long long v = -1;
        if (fd_ < 0 || read(fd_, &v, sizeof(v)) != sizeof(v)) return -1;
        ioctl(fd_, PERF_EVENT_IOC_RESET, 0);
        return v;
    }

private:
    int fd_ = -1;
};

struct Measure {
    double us = 0;       // per step (or per shot)
    double instr = -1;   // per step (or per shot); -1: not counted
};

enum class Load { None, Bullets, Rockets, BodyOnly, TriggerOnly };

Prefab projectileTemplate(Load load) {
    Prefab p;
    p.name = load == Load::Bullets ? "Bullet" : "Rocket";
    p.build = [load](GameObject& root) {
        if (load == Load::Rockets || load == Load::BodyOnly) root.addComponent<Rigidbody>().setMass(5);
        if (load == Load::Rockets || load == Load::TriggerOnly) root.addComponent<SphereCollider>().setTrigger(true);
        auto& pr = root.addComponent<Projectile>();
        pr.lifeTime = 30;
        root.addComponent<ProjectileDamage>().Damage = 1;
    };
    return p;
}

// Keeps `kProjectiles` projectiles in flight from random vehicles in random level directions.
struct Battery {
    Prefab tpl;
    std::vector<Ref<GameObject>> cars;
    std::vector<Ref<GameObject>> live;

    void refill() {
        std::erase_if(live, [](const Ref<GameObject>& r) { return !r || r->isPendingDestroy(); });
        while (static_cast<int>(live.size()) < kProjectiles) {
            GameObject& car = *cars[static_cast<size_t>(Random::range(0, static_cast<int>(cars.size())))];
            float yaw = Random::range(0.0f, 360.0f);
            Quaternion rot = Quaternion::euler(Random::range(-3.0f, 1.0f), yaw, 0);
            Vector3 at = car.transform().position() + Vector3{0, 1.0f, 0};
            GameObject& p = instantiate(tpl, at, rot);
            p.getComponent<Projectile>()->launch(rot * Vector3::forward() * 80.0f, &car);
            live.emplace_back(&p);
        }
    }
};

Measure runSteps(Load load, int steps) {
    Runtime rt;
    Random::seed(3);
    auto cars = ArenaSandbox::build(rt, {0, kVehicles, /*invulnerable=*/true});
    Battery b{projectileTemplate(load), {}, {}};
    for (auto& c : cars)
        if (c) b.cars.push_back(c);
    for (int i = 0; i < kWarmup; ++i) {
        if (load != Load::None) b.refill();
        rt.frame(0.02f);
    }
    InstructionCounter ic;
    ic.take();
    std::vector<double> us;
    long long instr = 0;
    for (int i = 0; i < steps; ++i) {
        if (load != Load::None) b.refill();
        ic.start();
        auto t0 = Clock::now();
        rt.frame(0.02f); // one fixed step per frame
        us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
        ic.stop();
        instr += ic.take();
    }
    static const char* names[] = {"alone", "bullets", "rockets", "body-only", "trigger-only"};
    if (gCallgrind) CALLGRIND_DUMP_STATS_AT(names[static_cast<int>(load)]);
    return {median(us), ic.available() ? static_cast<double>(instr) / steps : -1};
}

// aimed: each gun looks at another vehicle, as a turret fires only at a target in range; else
// random headings, mostly long misses across the arena.
Measure runHitScan(int shots, bool aimed) {
    Runtime rt;
    Random::seed(5);
    auto cars = ArenaSandbox::build(rt, {0, kVehicles, /*invulnerable=*/true});
    std::vector<WeaponLauncher*> guns;
    for (auto& c : cars) {
        if (!c) continue;
        GameObject& m = GameObject::create("Gun", &c->transform());
        m.transform().setLocalPosition({0, 0.8f, 0.5f}); // inside the car's body
        auto& l = m.addComponent<WeaponLauncher>();
        l.canShoot = true;
        l.InfinityAmmo = true;
        l.FireRate = 0;
        l.Range = 100;
        l.Spread = 2;
        l.Damage = 1;
        guns.push_back(&l);
    }
    for (int i = 0; i < kWarmup; ++i) rt.frame(0.02f);
    InstructionCounter ic;
    ic.take();
    std::vector<double> us;
    long long instr = 0;
    int fired = 0;
    const int perFrame = 400;
    while (fired < shots) {
        // Each gun turned to a new heading, then a volley between frames.
        for (size_t k = 0; k < guns.size(); ++k) {
            Transform& t = guns[k]->transform();
            if (aimed) {
                GameObject& other = *cars[(k + 1 + static_cast<size_t>(Random::range(0, kVehicles - 1))) % cars.size()];
                t.setRotation(Quaternion::lookRotation(other.transform().position() + Vector3{0, 0.5f, 0} - t.position()));
            } else {
                t.setLocalRotation(Quaternion::euler(0, Random::range(0.0f, 360.0f), 0));
            }
        }
        ic.start();
        auto t0 = Clock::now();
        for (int k = 0; k < perFrame; ++k) guns[static_cast<size_t>(k) % guns.size()]->Shoot();
        us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count() / perFrame);
        ic.stop();
        instr += ic.take();
        fired += perFrame;
        rt.frame(0.02f);
    }
    if (gCallgrind) CALLGRIND_DUMP_STATS_AT(aimed ? "hitscan-aimed" : "hitscan-random");
    return {median(us), ic.available() ? static_cast<double>(instr) / fired : -1};
}

void printRow(const char* what, const Measure& m, const Measure& base, int per) {
    double dus = (m.us - base.us) / per;
    std::printf("%-30s %10.1f us/step", what, m.us);
    if (m.instr >= 0) std::printf(" %12.0f instr/step", m.instr);
    if (per > 0) {
        std::printf("   +%.2f us per projectile", dus);
        if (m.instr >= 0 && base.instr >= 0) std::printf(" (%.0f instr)", (m.instr - base.instr) / per);
    }
    std::printf("\n");
}

} // namespace

int main(int argc, char** argv) {
    Log::setStderrEnabled(false);
    Prefs::resetForTests();
    int steps = 300;
    if (argc >= 2 && std::strcmp(argv[1], "callgrind") == 0) {
        gCallgrind = true;
        steps = argc >= 3 ? std::max(1, std::atoi(argv[2])) : 100;
        if (argc >= 4 && std::strcmp(argv[3], "hitscan") == 0) {
            Measure a = runHitScan(2000, true), r = runHitScan(2000, false);
            std::printf("hit-scan aimed %.3f us/shot, random %.3f us/shot\n", a.us, r.us);
            return 0;
        }
    }
    Measure alone = runSteps(Load::None, steps);
    Measure bullets = runSteps(Load::Bullets, steps);
    Measure rockets = runSteps(Load::Rockets, steps);
    Measure bodyOnly = runSteps(Load::BodyOnly, steps);
    Measure triggerOnly = runSteps(Load::TriggerOnly, steps);
    Measure aimed = runHitScan(gCallgrind ? 2000 : 20000, true);
    Measure random = runHitScan(gCallgrind ? 2000 : 20000, false);

    std::printf("physics step, %d AI vehicles in arena 0, %d steps each%s\n", kVehicles, steps,
                alone.instr < 0 ? " (instructions: not counted, the kernel refuses perf events)" : "");
    printRow("no projectiles", alone, alone, 0);
    printRow("200 bullets (no body)", bullets, alone, kProjectiles);
    printRow("200 rockets (body + trigger)", rockets, alone, kProjectiles);
    printRow("  the same, body only", bodyOnly, alone, kProjectiles);
    printRow("  the same, trigger only", triggerOnly, alone, kProjectiles);
    for (auto [what, m] : {std::pair{"hit-scan, aimed at a car", aimed}, std::pair{"hit-scan, random heading", random}}) {
        std::printf("%-30s %10.3f us/shot", what, m.us);
        if (m.instr >= 0) std::printf(" %12.0f instr/shot", m.instr);
        std::printf("   %.2f shots per us\n", 1.0 / m.us);
    }
    std::printf("targets: under 2 us per projectile, under 1.5 us per hit-scan shot\n");
    return 0;
}
