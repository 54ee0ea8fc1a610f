#include "game/utilities/FPSCSHARP.h"

#include <cstdio>

#include "engine/core/GameObject.h"
#include "engine/core/QualitySettings.h"
#include "engine/core/Time.h"
#include "engine/ui/Text.h"

using engine::Time;

void FPSCSHARP::start() { text = getComponent<engine::Text>(); }

void FPSCSHARP::update() {
    const float dt = Time::deltaTime();
    timeleft -= dt;
    // Time scale over scaled frame time is the real rate; with the clock stopped (scale 0) that
    // is 0/0, so the frame's real time stands in, and a frame of no time at all is not counted.
    if (dt > 0) {
        accum += Time::timeScale() / dt;
        frames += 1;
    } else if (Time::unscaledDeltaTime() > 0) {
        accum += 1.0f / Time::unscaledDeltaTime();
        frames += 1;
    }
    if (timeleft > 0) return;
    if (engine::Text* t = text.get())
        t->text = format(engine::QualitySettings::qualityLevel(), frames > 0 ? accum / frames : 0.0f);
    accum = 0;
    frames = 0;
    timeleft = updateInterval;
}

std::string FPSCSHARP::format(int quality, float fps) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "Q%dFPS = %.2f", quality, static_cast<double>(fps));
    return buf;
}
