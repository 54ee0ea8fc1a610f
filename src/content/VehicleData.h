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

    // The body's shape and trim for the visual model (the colliders never read it). Lengths
    // are fractions of the body size unless named in metres.
    struct Look {
        float hood = 0.3f;      // front deck, of the length
        float trunk = 0.22f;    // rear deck (or a pickup's bed), of the length
        float beltline = 0.6f;  // top of the lower body, between sill (0) and the body's top (1)
        float roof = 0.97f;     // roof height on the same scale
        float taper = 0.12f;    // the roof is this much narrower than the cabin's foot
        float rake = 0.5f;      // windscreen slope, 0 upright .. 1 flat
        float rearRake = 0.4f;  // rear window slope
        float noseDrop = 0.25f; // the nose's drop below the beltline, of the lower body's height
        float clearance = -0.2f; // sill above the axle, in wheel radii (negative: below)
        float arches = 0.04f;   // m the wheel arches flare out
        float bumper = 0.12f;   // m the bumpers stand out
        bool ram = false;       // a ram plate on the nose
        int spoiler = 0;        // 0 none, 1 lip, 2 wing on posts
        bool cage = false;      // a roll cage over the cabin
        int exhausts = 1;       // tail pipes under the rear bumper
        bool stacks = false;    // upright exhaust stacks behind the cabin
        float rust = 0;         // 0 clean .. 1 rotten paint (skin 0)
        int number = 0;         // racing number on the doors (0: the vehicle's index + 1)
        std::array<float, 3> trim{0.12f, 0.12f, 0.13f}; // bumpers, plates, cage
        static constexpr int kMaxSpoiler = 2, kMaxExhausts = 4, kMaxNumber = 99;
    };
    Look look;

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
