#pragma once
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Prefab.h"
#include "engine/core/Quaternion.h"
#include "engine/core/Ref.h"
#include "engine/core/Vector3.h"
#include "engine/physics/LayerMask.h"
#include "engine/physics/QueryTriggers.h"
#include "engine/weapons/WeaponHit.h"

namespace engine {

class Camera;

// One weapon: a magazine of `Ammo` rounds out of `AmmoMax`, a shot every `FireRate` seconds at
// most, and a reload of `ReloadTime` seconds that starts by itself when the magazine is empty
// (unless `Reloads` is off).
// A shot is either a hit-scan ray from the muzzle or a projectile template launched from it.
// It fires only while `canShoot` is up (InitFromGamePlay raises it when the match begins).
// Times are scaled game seconds (Time::time()).
//
// The shooter is `Owner` when set, else the highest object above the launcher (itself included)
// with a Rigidbody, else the root; nothing in the shooter's hierarchy is ever hit by its own
// rays, and its projectiles ignore it too.
class WeaponLauncher : public Component {
    DERBY_COMPONENT(WeaponLauncher)
public:
    enum class Mode { HitScan, Projectile };

    // The game's weapon enumeration maps onto this number; the kit gives it no meaning.
    int WeaponType = 0;
    Mode mode = Mode::HitScan;

    int Ammo = 30;
    int AmmoMax = 30;
    bool InfinityAmmo = false; // shots do not use rounds
    float ReloadTime = 2.0f;   // seconds from an empty magazine to a full one
    bool Reloads = true;       // false: an empty magazine stays empty until the game refills Ammo (a stock)
    float FireRate = 0.1f;     // seconds between two shots at least
    // Fraction of the reload still to go: 1 when it starts, 0 when the launcher is ready
    // (a HUD's reload bar fills as 1 - ReloadingProcess).
    float ReloadingProcess = 0;

    bool canShoot = false;      // fires only while up
    bool enemyCanShoot = false; // raised and lowered by WeaponController::LaunchWeapon(bool)

    Ref<GameObject> Owner;         // the shooter; found as above when empty
    Ref<GameObject> muzzle;        // origin and forward of shots; the launcher's own object when empty
    Ref<Camera> aimCamera;         // taken by InitFromGamePlay; kept for the game's aiming

    // Hit-scan
    float Damage = 10;
    float Range = 100;
    float Spread = 0;              // half-angle of the random cone around the muzzle's forward, degrees
    LayerMask mask = kAllLayers;
    QueryTriggers triggers = QueryTriggers::Ignore;
    bool sendDamageMessage = true; // hit-scan hits send "ApplyDamage" (Damage) to the struck object

    // Projectile
    Prefab projectile;
    float launchSpeed = 80;        // m/s along the muzzle's forward
    bool inheritOwnerVelocity = true; // adds the shooter's body velocity to the launch speed

    // Events. Muzzle pose of every shot, hit-scan hits and the hits of its projectiles,
    // a shot refused for want of rounds, and the end of a reload.
    Event<const Vector3&, const Quaternion&> OnShot;
    Event<const WeaponHit&> OnHit;
    Event<> OnOutOfAmmo;
    Event<> OnReloaded;
    // The object of each projectile it launches, before its first step.
    Event<GameObject&> OnProjectileLaunched;

    WeaponLauncher();

    // Raises canShoot and takes the camera that draws now (if any) as the aiming camera.
    void InitFromGamePlay();

    // One shot if allowed now: canShoot up, not reloading, the fire interval passed and a round
    // left. Returns whether it fired. A shot refused for an empty magazine raises OnOutOfAmmo
    // and starts the reload if it is not running yet.
    bool Shoot();
    // Starts a reload now unless one runs, the magazine is full or the launcher does not reload.
    void Reload();

    bool isReloading() const { return reloading_; }
    // Earliest game time of the next shot by the fire interval.
    double nextShotTime() const { return nextShot_; }
    GameObject& shooter() const;

    void update() override;

private:
    bool updateReload(double now);
    void fireHitScan(const Vector3& origin, const Quaternion& rot);
    void fireProjectile(const Vector3& origin, const Quaternion& rot);

    double nextShot_ = -1e30;
    double reloadStart_ = 0;
    bool reloading_ = false;
};

} // namespace engine
