#pragma once
#include "engine/core/Component.h"

// A turntable: turns its object about one of its own axes every physics step. The first of
// xx, yy, zz that is set picks the axis; forword turns it the negative way, else reverse the
// positive way, else it stands still.
class rotateBikeMenu : public engine::Component {
    DERBY_COMPONENT(rotateBikeMenu)
public:
    float speed = 50; // degrees per second
    bool xx = false, yy = false, zz = false;
    bool reverse = false, forword = false;

    void fixedUpdate() override;
};
