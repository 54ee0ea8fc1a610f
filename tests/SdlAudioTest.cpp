// Real SDL audio, headless: a car with its sounds in an arena, mixed by SDL's disk driver
// into a file, which must be clearly audible and louder and higher once the engine revs.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "content/ArenaSandbox.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/SdlAudioBackend.h"
#include "engine/core/Engine.h"
#include "engine/store/Prefs.h"
#include "engine/vehicle/FollowCamera.h"
#include "engine/vehicle/VehicleController.h"
#include "game/audio/VehicleSounds.h"
#include "game/state/Constant.h"
#include "game/vehicles/AICarController.h"
#include "support/TempDir.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

struct Level {
    double rms = 0;
    double crossingsPerSecond = 0; // of the left channel: rises with pitch
};

Level measure(const std::vector<float>& stereo, uint64_t fromFrame, uint64_t toFrame, int rate) {
    Level l;
    toFrame = std::min<uint64_t>(toFrame, stereo.size() / 2);
    if (toFrame <= fromFrame + 1) return l;
    double sum = 0;
    int crossings = 0;
    for (uint64_t f = fromFrame; f < toFrame; ++f) {
        float a = stereo[2 * f], b = stereo[2 * f + 1];
        sum += 0.5 * (double(a) * a + double(b) * b);
        if (f > fromFrame && (stereo[2 * (f - 1)] < 0) != (a < 0)) ++crossings;
    }
    l.rms = std::sqrt(sum / double(toFrame - fromFrame));
    l.crossingsPerSecond = crossings * double(rate) / double(toFrame - fromFrame);
    return l;
}

// Holds the game still while the device plays on from the last frame's voices; bounded so a
// stuck device fails instead of hanging.
bool waitForFrames(const SdlAudioBackend& b, uint64_t frames) {
    auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (b.framesRendered() < frames) {
        if (std::chrono::steady_clock::now() > giveUp) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

TEST(SdlAudioTest, AnArenaCarIsAudibleAndLouderAndHigherWhenItRevs) {
    support::TempDir tmp;
    const fs::path file = tmp.path / "disk-audio.raw";
    // Before SDL starts its audio: the disk driver reads these when the device opens.
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    setenv("SDL_DISKAUDIODELAY", "5", 1); // ms per 1024-frame buffer: a few times real time

    Prefs::resetForTests();
    Constant::reset();
    Log::setStderrEnabled(false);
    struct Restore {
        ~Restore() {
            Log::setStderrEnabled(true);
            for (const char* v : {"SDL_AUDIODRIVER", "SDL_DISKAUDIOFILE", "SDL_DISKAUDIODELAY"}) unsetenv(v);
        }
    } restore;

    uint64_t idleFrom = 0, idleTo = 0, revFrom = 0, revTo = 0;
    float idlePitch = 0, revPitch = 0, idleVolume = 0, revVolume = 0;
    int rate = 0;
    {
        Runtime rt;
        Random::seed(5);
        auto cars = ArenaSandbox::build(rt, {0, 1, /*invulnerable=*/true});
        std::string error;
        std::unique_ptr<AudioBackend> opened = SdlAudioBackend::open(&error);
        if (!opened) GTEST_SKIP() << "SDL disk audio unavailable: " << error;
        auto* device = static_cast<SdlAudioBackend*>(opened.get());
        // SDL audio already running in this process keeps its first driver.
        if (device->driverName() != "disk") GTEST_SKIP() << "SDL audio runs on " << device->driverName();
        rate = device->sampleRate();
        rt.addSystem<AudioSystem>(std::move(opened));
        ASSERT_EQ(cars.size(), 1u);
        GameObject& car = *cars[0];
        // The test holds the pedal itself: idle first, then flat out.
        car.getComponent<AICarController>()->setEnabled(false);
        auto* vc = car.getComponent<VehicleController>();
        auto& sounds = car.addComponent<VehicleSounds>();
        GameObject& cam = GameObject::create("Camera");
        cam.addComponent<AudioListener>();
        cam.addComponent<FollowCamera>().target = &car;

        auto drive = [&](float gas, double seconds) {
            vc->gasInput = gas;
            vc->brakeInput = 0;
            vc->steerInput = 0;
            vc->handbrakeInput = 0;
            for (double t = 0; t < seconds; t += rt.frameDelta()) {
                rt.runFrames(1);
                vc->gasInput = gas;
            }
        };
        drive(0, 3);
        ASSERT_TRUE(sounds.engineSource && sounds.engineSource->isPlaying());
        idlePitch = sounds.engineSource->pitch;
        idleVolume = sounds.engineSource->volume;
        idleFrom = device->framesRendered() + 4096; // past what the device had queued
        ASSERT_TRUE(waitForFrames(*device, idleFrom + rate / 2));
        idleTo = device->framesRendered();

        // Full throttle for the rest of ten seconds, stopping early once high in a gear.
        double t = 0;
        drive(1, 1.0);
        t = 1.0;
        while (t < 7.0 && sounds.engineSource->pitch < 0.8f * vc->maxEngineSoundPitch + 0.2f * vc->minEngineSoundPitch) {
            drive(1, rt.frameDelta());
            t += rt.frameDelta();
        }
        revPitch = sounds.engineSource->pitch;
        revVolume = sounds.engineSource->volume;
        EXPECT_GT(vc->speed, 20.0f);
        revFrom = device->framesRendered() + 4096;
        ASSERT_TRUE(waitForFrames(*device, revFrom + rate / 2));
        revTo = device->framesRendered();

        // The controller's crash hook reaches the car's sounds: a crash and a scrape.
        const int before = sounds.effectSource->oneShotCount();
        vc->playCrashSound(15);
        EXPECT_EQ(sounds.effectSource->oneShotCount(), before + 2);
        sounds.playExplosion();
        EXPECT_FALSE(sounds.engineSource->isPlaying());
        rt.runFrames(1);
    } // the runtime closes the device, which flushes the file

    std::vector<float> samples(fs::file_size(file) / sizeof(float));
    {
        std::ifstream in(file, std::ios::binary);
        in.read(reinterpret_cast<char*>(samples.data()), static_cast<std::streamsize>(samples.size() * sizeof(float)));
    }
    // The file holds float stereo frames, every one the callback made.
    ASSERT_GE(samples.size() / 2, revTo);

    Level whole = measure(samples, 0, samples.size() / 2, rate);
    Level idle = measure(samples, idleFrom, idleTo, rate);
    Level rev = measure(samples, revFrom, revTo, rate);
    RecordProperty("rmsWhole", std::to_string(whole.rms));
    RecordProperty("rmsIdle", std::to_string(idle.rms));
    RecordProperty("rmsRev", std::to_string(rev.rms));
    std::printf("levels: whole rms %.4f, idle rms %.4f (pitch %.2f vol %.2f, %.0f crossings/s), "
                "revving rms %.4f (pitch %.2f vol %.2f, %.0f crossings/s)\n",
                whole.rms, idle.rms, idlePitch, idleVolume, idle.crossingsPerSecond, rev.rms, revPitch, revVolume,
                rev.crossingsPerSecond);

    EXPECT_GT(whole.rms, 0.02);
    EXPECT_GT(idle.rms, 0.01);      // idling is quiet but heard
    EXPECT_GT(rev.rms, 1.8 * idle.rms); // the throttle raises the engine's volume
    EXPECT_GT(revPitch, idlePitch * 1.3f);
    EXPECT_GT(rev.crossingsPerSecond, 1.2 * idle.crossingsPerSecond); // and its pitch
}

} // namespace

namespace {

TEST(SdlAudioTest, NoDeviceGivesNullAndAReason) {
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    std::string error;
    std::unique_ptr<AudioBackend> b = SdlAudioBackend::open(&error);
    EXPECT_EQ(b, nullptr);
    EXPECT_FALSE(error.empty());
    // The game then runs on the recording backend.
    AudioSystem system(std::move(b));
    EXPECT_NE(system.silentBackend(), nullptr);
    unsetenv("SDL_AUDIODRIVER");
}

} // namespace
