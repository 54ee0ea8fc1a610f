/*
 * Runs a single decaying shake and turns it into a position and a rotation offset. ShakeOnce()
 * sets the strength, timing and influences, then advance() moves the clock, reads the envelope and
 * scales six noise channels by it. The offsets are recomputed in advance(), so a new shake shows
 * from the next step on.
 */
#include "engine/render/CameraShake.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/core/Time.h"

namespace engine {

namespace {

// Smooth value noise in [-1, 1]: a hashed lattice, eased between whole ticks.
float lattice(int32_t i, uint32_t seed) {
    uint32_t h = static_cast<uint32_t>(i) * 0x9E3779B1u ^ seed * 0x85EBCA77u;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    // The 24-bit hash maps to -1 and up; its largest value lands a hair over 1 (16777215 / 8388607
    // is just above 2), which the clamp in noise() cuts.
    return static_cast<float>(h & 0xFFFFFF) / static_cast<float>(0x7FFFFF) - 1.0f;
}

float noise(float t, uint32_t seed) {
    float f = std::floor(t);
    auto i = static_cast<int32_t>(f);
    float u = t - f;
    u = u * u * (3 - 2 * u);
    float a = lattice(i, seed), b = lattice(i + 1, seed);
    return std::clamp(a + (b - a) * u, -1.0f, 1.0f);
}

} // namespace

bool CameraShake::ShakeOnce(float magnitude, float roughness, float fadeInTime, float fadeOutTime,
                            const Vector3& positionInfluence, const Vector3& rotationInfluence) {
    float before = active_ ? amplitude() : 0.0f;
    if (before > magnitude) return false;
    magnitude_ = std::max(0.0f, magnitude);
    roughness_ = std::max(0.0f, roughness);
    fadeIn_ = std::max(0.0f, fadeInTime);
    fadeOut_ = std::max(0.0f, fadeOutTime);
    posInfluence_ = positionInfluence;
    rotInfluence_ = rotationInfluence;
    // Running at amplitude 0.5, a new shake of magnitude 2 starts at level 0.25, and 2 * 0.25 is
    // 0.5 again.
    startLevel_ = magnitude_ > 0 ? std::min(1.0f, before / magnitude_) : 0.0f;
    elapsed_ = 0;
    active_ = magnitude_ > 0 && (fadeIn_ > 0 || fadeOut_ > 0);
    if (!active_) stop();
    return true;
}

void CameraShake::stop() {
    active_ = false;
    elapsed_ = 0;
    position_ = rotation_ = {};
}

float CameraShake::envelope() const {
    if (!active_) return 0;
    // With fadeIn_ at 0 this test fails even at the start, so nothing divides by zero.
    if (elapsed_ < fadeIn_) return startLevel_ + (1 - startLevel_) * (elapsed_ / fadeIn_);
    float out = elapsed_ - fadeIn_;
    if (fadeOut_ <= 0 || out >= fadeOut_) return 0;
    return 1 - out / fadeOut_;
}

float CameraShake::amplitude() const { return magnitude_ * envelope(); }

void CameraShake::advance(float dt) {
    if (!active_) return;
    elapsed_ += std::max(0.0f, dt);
    // tick_ is not reset by a new shake or by stop(), so the noise runs on without a break when
    // one shake replaces another.
    tick_ += std::max(0.0f, dt) * roughness_;
    if (elapsed_ >= fadeIn_ + fadeOut_) {
        stop();
        return;
    }
    float a = amplitude();
    Vector3 n{noise(tick_, 1), noise(tick_, 2), noise(tick_, 3)};
    Vector3 r{noise(tick_, 4), noise(tick_, 5), noise(tick_, 6)};
    position_ = Vector3::scale(n, posInfluence_) * a;
    rotation_ = Vector3::scale(r, rotInfluence_) * a;
}

void CameraShake::update() { advance(Time::deltaTime()); }

} // namespace engine
