#pragma once
#include <string>

#include "engine/core/Component.h"

namespace engine {

// A short line of text in the world: digits and '-' drawn as seven-segment bars on the
// object's MeshFilter, centred on the object and turned every frame to face the drawing
// camera about the vertical. Other characters are left as gaps. Runs headless (the mesh is
// only data); the MeshRenderer beside it gives the colour.
class TextMesh : public Component {
    DERBY_COMPONENT(TextMesh)
public:
    float characterHeight = 1.0f;
    bool faceCamera = true;

    TextMesh();

    const std::string& text() const { return text_; }
    // Rebuilds the mesh when the text changes.
    void setText(const std::string& text);

    void awake() override;
    void lateUpdate() override;

    // Which of the seven bars (bit 0 top, then clockwise, bit 6 middle) a character lights.
    static unsigned segments(char c);

private:
    void rebuild();
    std::string text_;
    bool built_ = false;
};

} // namespace engine
