// CPU time per frame with eight vehicles in a window (run under a display, e.g.
// xvfb-run -a -s '-screen 0 1280x720x24' build/default/bench/frame_bench): median and 99th
// percentile, split into simulation and render submission. "Whole frame" leaves swapping
// (the GPU's share) out; "frame, swap included" is the time from frame to frame, which on a
// software renderer is where the rasterizer's work shows. `frame_bench FRAMES QUALITY menu` measures the main menu scene (the intro and the
// title) instead, and `showroom` the same scene with the garage open: its showroom
// vehicles, its orbit camera and its canvas, as the menu draws them. `radar` runs the eight
// vehicles with the canvas, the match's radar on the first one and the match banner, both
// switched on and off every 60 frames, and reports the frames with and without them side by side.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "content/ArenaSandbox.h"
#include "content/BannerBuilder.h"
#include "content/RadarBuilder.h"
#include "engine/ui/RectTransform.h"
#include "content/SceneCatalog.h"
#include "game/radar/RadarSystem.h"
#include "engine/ui/CanvasRenderer.h"
#include "game/menu/MainMenuScript.h"
#include "engine/core/Engine.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Window.h"
#include "engine/store/Prefs.h"
#include "engine/vehicle/FollowCamera.h"

using namespace engine;

int main(int argc, char** argv) {
    const int frames = argc > 1 ? std::atoi(argv[1]) : 900;
    const int quality = argc > 2 ? std::atoi(argv[2]) : 2;
    const std::string scene = argc > 3 ? argv[3] : "";
    const bool showroom = scene == "showroom";
    const bool menu = showroom || scene == "menu";
    const bool radarRun = scene == "radar";
    Log::setStderrEnabled(false);
    Prefs::resetForTests();
    Window::Settings ws;
    ws.vsync = false;
    Window window(ws);
    if (!window.ok()) {
        std::fprintf(stderr, "no window: %s\n", window.error().c_str());
        return 1;
    }
    {
        Runtime rt;
        auto& render = rt.addSystem<RenderSystem>(window, quality);
        CanvasRenderer* canvasDraw = nullptr;
        RadarSystem* radar = nullptr;
        GameObject* banner = nullptr;
        if (menu) {
            canvasDraw = &rt.addSystem<CanvasRenderer>(window.nativeWindow(), window.nativeContext());
            SceneCatalog::registerAll(rt);
            rt.loadSceneNow("MainMenu");
            if (showroom) {
                // Through the menu as a player goes: Play, Derby, the garage.
                rt.runFrames(2);
                if (auto* m = findObjectOfType<MainMenuScript>()) {
                    m->Play();
                    m->ModeSelection(0);
                    m->OpenGarage();
                }
            }
        } else {
            auto cars = ArenaSandbox::build(rt, {0, 8, true});
            rt.build([&] {
                GameObject& cam = GameObject::create("MainCamera");
                cam.addComponent<Camera>();
                cam.addComponent<FollowCamera>().target = cars[0].get();
            });
            if (radarRun) {
                canvasDraw = &rt.addSystem<CanvasRenderer>(window.nativeWindow(), window.nativeContext());
                rt.build([&] {
                    RadarBuilder::build(*cars[0]);
                    // The match banner on a HUD canvas of its own, shown with the radar.
                    GameObject& canvas = GameObject::create("Canvas");
                    auto& full = canvas.addComponent<RectTransform>();
                    full.anchorMin = {0, 0};
                    full.anchorMax = {1, 1};
                    full.sizeDelta = {0, 0};
                    banner = &BannerBuilder::build(canvas);
                });
                radar = cars[0]->getComponent<RadarSystem>();
            }
        }
        for (int i = 0; i < 60; ++i) {
            rt.frame(1.0f / 60);
            if (canvasDraw) canvasDraw->present();
            window.swap();
        }
        int meshUploads = 0, textureUploads = 0;
        std::vector<double> withSwap, total, draw, withRadar, withoutRadar, simOn, simOff;
        for (int i = 0; i < frames; ++i) {
            window.pollEvents();
            const bool radarOn = (i / 60) % 2 == 0;
            if (radar) radar->setEnabled(radarOn);
            // Shown again each second, the banner replays its first words: always on screen.
            if (banner && banner->activeSelf() != radarOn) banner->setActive(radarOn);
            auto t0 = std::chrono::steady_clock::now();
            rt.frame(1.0f / 60);
            if (canvasDraw) canvasDraw->present();
            double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
            total.push_back(ms);
            if (radar) {
                (radarOn ? withRadar : withoutRadar).push_back(ms);
                (radarOn ? simOn : simOff).push_back(ms - render.lastFrame().cpuMilliseconds);
            }
            draw.push_back(render.lastFrame().cpuMilliseconds);
            meshUploads += render.lastFrame().meshUploads;
            textureUploads += render.lastFrame().textureUploads;
            window.swap();
            withSwap.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        }
        std::vector<double> sim(total.size());
        for (size_t i = 0; i < total.size(); ++i) sim[i] = total[i] - draw[i];
        auto pct = [](std::vector<double> v, double p) {
            std::sort(v.begin(), v.end());
            return v[static_cast<size_t>(p * (v.size() - 1))];
        };
        std::printf("frames %d, quality %d, %s, %d draw calls, %d meshes out of view\n", frames, quality,
                    showroom ? "the garage showroom" : menu ? "main menu" : radarRun ? "8 vehicles, radar and banner on and off" : "8 vehicles", render.lastFrame().drawCalls,
                    render.lastFrame().culled);
        std::printf("%-22s %8s %8s\n", "CPU ms per frame", "median", "p99");
        std::printf("%-22s %8.2f %8.2f\n", "simulation", pct(sim, 0.5), pct(sim, 0.99));
        std::printf("%-22s %8.2f %8.2f\n", "render submission", pct(draw, 0.5), pct(draw, 0.99));
        std::printf("%-22s %8.2f %8.2f\n", "whole frame", pct(total, 0.5), pct(total, 0.99));
        std::printf("uploads while measured: %d meshes, %d pictures; %d triangles in the last frame\n", meshUploads, textureUploads, render.lastFrame().triangles);
        std::printf("%-22s %8.2f %8.2f\n", "frame, swap included", pct(withSwap, 0.5), pct(withSwap, 0.99));
        if (radar && !withRadar.empty() && !withoutRadar.empty()) {
            std::printf("%-22s %8.3f %8.3f   (%d blips)\n", "frame, radar+banner", pct(withRadar, 0.5), pct(withRadar, 0.99),
                        static_cast<int>(radar->blips().size()));
            std::printf("%-22s %8.3f %8.3f\n", "frame, neither", pct(withoutRadar, 0.5), pct(withoutRadar, 0.99));
            std::printf("%-22s %8.3f %8.3f\n", "simulation, both on", pct(simOn, 0.5), pct(simOn, 0.99));
            std::printf("%-22s %8.3f %8.3f\n", "simulation, neither", pct(simOff, 0.5), pct(simOff, 0.99));
        }
    }
    return 0;
}
