#pragma once
#include "content/VehicleData.h"
#include "engine/core/Prefab.h"

namespace engine {
class GameObject;
}

// Builds a vehicle template from its data: the root (rigid body, chassis collider, car
// controller, crash rules, health, deformation, push receiver, AI when asked) and its
// children (cabin collider tagged "EnemyCollider", wheels, intact and wreck visuals, smoke,
// health bar, VS markers, missile mount, push field). The role tag is the caller's to set.
struct VehicleFactory {
    enum class Driver { Player, AI };
    // Every object of a vehicle is on this layer; the AI's obstacle rays leave it out so a
    // car does not swerve away from the car it means to ram.
    static constexpr int kVehicleLayer = 8;
    static engine::Prefab prefab(const VehicleData& data, Driver driver);
    static void build(engine::GameObject& root, const VehicleData& data, Driver driver);
    // A machine gun on the hood: kind 0 light, 1 twin (doubled barrels), 2 heavy; its look
    // comes from the vehicle's data (GunModel).
    // An opponent's (npc) gun hunts the player on its own; the player's fires while the fire
    // control is held, along the car.
    static constexpr int kGunKinds = 3;
    static void mountGun(engine::GameObject& root, const VehicleData& data, int kind, bool npc);
    // Height of the root above flat ground when the car rests on its wheels.
    static float rideHeight(const VehicleData& data);
    // Wheel i's suspension mount in the root's space (front left, front right, rear left,
    // rear right), and how far below it the hub rests on flat ground.
    static engine::Vector3 wheelMount(const VehicleData& data, int wheel);
    static float restingTravel(const VehicleData& data);
};
