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

    struct Catalog {
        std::vector<VehicleData> garage; // indices 0..14, the order of every vehicle list
        std::vector<VehicleData> vs;
    };
    static constexpr int kMaxVehicles = 100; // per list
    static constexpr float kMaxBodySize = 10.0f; // metres, each side
    // Throws JsonReader::Error naming the file and the field.
    static Catalog load(const std::string& file);
    static const Catalog& builtIn(); // the current content library's
};
