/*
 * Holds the words, colour, size and alignment of a canvas text; the exposed field reads the words
 * afresh each time it is evaluated.
 */
#pragma once
#include <string>

#include "engine/core/Component.h"
#include "engine/ui/Color.h"

namespace engine {

// A canvas text element.
class Text : public Component {
    DERBY_COMPONENT(Text)
public:
    std::string text;
    Color color = Color::white();
    float fontSize = 24;
    enum class Align { Left, Center, Right } align = Align::Center;

    void awake() override {
        exposeField("text", [this] { return Value(text); });
    }
};

} // namespace engine
