#pragma once
#include <optional>
#include <string_view>

namespace engine {

// What a track drives on its object. Rotation keys are quaternions blended by slerp;
// eulerAngles keys are blended per angle, so a key of 720 spins twice. Colour goes to the
// object's Image and Text; active is a step (on from a value of 0.5).
enum class AnimatedProperty { Position, Rotation, EulerAngles, Scale, Color, FillAmount, Active };

// Numbers a value of the property uses.
inline int propertyWidth(AnimatedProperty p) {
    switch (p) {
    case AnimatedProperty::Rotation:
    case AnimatedProperty::Color: return 4;
    case AnimatedProperty::FillAmount:
    case AnimatedProperty::Active: return 1;
    default: return 3;
    }
}

// The names data files use.
inline const char* propertyName(AnimatedProperty p) {
    switch (p) {
    case AnimatedProperty::Position: return "position";
    case AnimatedProperty::Rotation: return "rotation";
    case AnimatedProperty::EulerAngles: return "eulerAngles";
    case AnimatedProperty::Scale: return "scale";
    case AnimatedProperty::Color: return "color";
    case AnimatedProperty::FillAmount: return "fillAmount";
    case AnimatedProperty::Active: return "active";
    }
    return "?";
}

inline std::optional<AnimatedProperty> parseAnimatedProperty(std::string_view name) {
    for (auto p : {AnimatedProperty::Position, AnimatedProperty::Rotation, AnimatedProperty::EulerAngles,
                   AnimatedProperty::Scale, AnimatedProperty::Color, AnimatedProperty::FillAmount,
                   AnimatedProperty::Active})
        if (name == propertyName(p)) return p;
    return std::nullopt;
}

} // namespace engine
