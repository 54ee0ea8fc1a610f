#pragma once
#include <array>
#include <string>
#include <vector>

#include "engine/core/Vector3.h"

// A vehicle of the garage or of the VS teams, as data/vehicles.json describes it.
struct VehicleData {
    int index = 0;
    std::string name;
    engine::Vector3 bodySize; // width, height, length
    std::array<float, 3> color{};
    float mass = 1400;
    float engineForce = 9000;
    float maxSpeed = 160; // km/h
    float steerAngle = 35;
    float health = 100;
    int price = 0;
    float wheelRadius = 0.4f, suspension = 0.3f, stiffness = 30, friction = 2.0f;

    // How the vehicle's machine gun looks (the gun kind sets its tuning and gauge).
    struct GunLook {
        enum class Housing { Box, Drum, Turret, Shield };
        int barrels = 1;
        float barrelLength = 1.0f; // m
        Housing housing = Housing::Box;
        std::array<float, 3> color{0.25f, 0.25f, 0.27f};
        static constexpr int kMaxBarrels = 4;
        static constexpr float kMinLength = 0.5f, kMaxLength = 2.0f;
        // "box", "drum", "turret", "shield"; false for anything else.
        static bool housingByName(const std::string& name, Housing& out);
    };
    GunLook gun;

    struct Catalog {
        std::vector<VehicleData> garage; // indices 0..14, the order of every vehicle list
        std::vector<VehicleData> vs;
        // Prices in coins of the gun shop's guns (the same for every vehicle) and of the VS
        // teams, in the teams' order.
        std::vector<int> gunPrices{300, 800, 1500};
        std::vector<int> vsTeamPrices; // left empty: the content library prices each team
    };
    // Gun g of vehicle v is saved as "UnlockGun" + g + v with no separator, which stays
    // unambiguous only while g has one digit.
    static constexpr int kMaxGuns = 10;
    static constexpr int kMaxVehicles = 100; // per list
    static constexpr float kMaxBodySize = 10.0f; // metres, each side
    // Throws JsonReader::Error naming the file and the field.
    static Catalog load(const std::string& file);
    static const Catalog& builtIn(); // the current content library's
};
