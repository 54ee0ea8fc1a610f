/*
 * Adds the weapon components to a vehicle's root and, for the player, wires them together: the aim
 * gets the controller, and the alarm's callback switches a looping siren. equipPlayer looks up the
 * alarm that equipVehicle adds, so equipVehicle has to run first on the same root.
 */
#include "content/PlayerWeapons.h"

#include "content/LevelProps.h"
#include "content/WeaponPrefabs.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/weapons/AutoAim.h"
#include "engine/weapons/WeaponController.h"
#include "engine/weapons/WeaponLauncher.h"
#include "game/state/Tags.h"
#include "game/weapons/DamageManager.h"
#include "game/weapons/WeaponAlarm.h"
#include "game/weapons/WeaponType.h"

using namespace engine;

void PlayerWeapons::equipVehicle(GameObject& root) {
    root.addComponent<WeaponAlarm>();
    root.addComponent<DamageManager>().hitDamageTextPrefab = LevelProps::damageNumber();
}

void PlayerWeapons::equipPlayer(GameObject& root) {
    GameObject& mount = GameObject::create("KitWeapon", &root.transform());
    // The car's gun (ShootController) deals the damage; the kit's launcher is its sight, whose
    // enemyCanShoot tells every gun in the arena that the player is engaging.
    auto& launcher = mount.addComponent<WeaponLauncher>();
    launcher.WeaponType = static_cast<int>(WeaponType::WeaponMinigun);
    launcher.mode = WeaponLauncher::Mode::HitScan;
    launcher.InfinityAmmo = true;
    // Zero damage and no message keep a hit here from adding to the gun's.
    launcher.Damage = 0;
    launcher.sendDamageMessage = false;
    launcher.Range = kShotDistance;
    launcher.FireRate = 0.5f;
    auto& controller = root.addComponent<WeaponController>();
    auto& aim = root.addComponent<AutoAim>();
    aim.TargetTag = {Tags::Enemy};
    // With 80 here and 50 for the shot, a target 60 away is near enough to aim at but beyond the
    // launcher's Range.
    aim.Distance = kAimDistance;
    aim.shotDistance = kShotDistance;
    aim.aimAngle = kAimAngle;
    aim.controller = &controller;

    // The missile alarm sounds while anything homes in on the player.
    GameObject& siren = GameObject::create("RocketAlarmSound", &root.transform());
    auto& sound = siren.addComponent<AudioSource>();
    sound.clip = WeaponPrefabs::missileAlarmSound();
    sound.loop = true;
    sound.playOnAwake = false;
    // Without an alarm on the root, the siren object exists but stays unconnected.
    if (auto* alarm = root.getComponent<WeaponAlarm>())
        alarm->OnRocketAlarm.add([s = Ref<AudioSource>(sound)](bool on) {
            AudioSource* a = s.get();
            if (!a) return;
            // A repeated on leaves a siren that is already playing alone.
            if (on && !a->isPlaying()) a->play();
            if (!on) a->stop();
        });
}
