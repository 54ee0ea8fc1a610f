#include "engine/audio/SdlAudioBackend.h"

#include <SDL.h>

#include <atomic>
#include <vector>

#include "engine/audio/AudioMixer.h"

namespace engine {

struct SdlAudioBackend::Device {
    SDL_AudioDeviceID id = 0;
    std::atomic<AudioMixer*> mixer{nullptr};
    std::atomic<uint64_t>* frames = nullptr;
    int rate = kSampleRate;
};

namespace {

// Runs on SDL's audio thread; the mixer locks on its own.
void callback(void* user, Uint8* stream, int len) {
    auto* d = static_cast<SdlAudioBackend::Device*>(user);
    const int frames = len / static_cast<int>(2 * sizeof(float));
    auto* out = reinterpret_cast<float*>(stream);
    if (AudioMixer* m = d->mixer.load()) m->render(out, frames, d->rate);
    else SDL_memset(stream, 0, static_cast<size_t>(len));
    d->frames->fetch_add(static_cast<uint64_t>(frames));
}

} // namespace

std::unique_ptr<AudioBackend> SdlAudioBackend::open(std::string* error) {
    auto fail = [&](const std::string& what) -> std::unique_ptr<AudioBackend> {
        if (error) *error = what + ": " + SDL_GetError();
        return nullptr;
    };
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return fail("SDL audio could not start");
    std::unique_ptr<SdlAudioBackend> b(new SdlAudioBackend());
    b->device_ = std::make_unique<Device>();
    b->device_->frames = &b->frames_;
    SDL_AudioSpec want{}, got{};
    want.freq = kSampleRate;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = callback;
    want.userdata = b->device_.get();
    // No allowed changes: SDL converts to whatever the device really takes, so the
    // callback always fills 44100 Hz stereo float.
    SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, &got, 0);
    if (id == 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return fail("no SDL audio device");
    }
    b->device_->id = id;
    b->device_->rate = got.freq;
    b->rate_ = got.freq;
    if (const char* name = SDL_GetCurrentAudioDriver()) b->driver_ = name;
    // Running at once: SDL writes its own silence while a device is paused, which the frame
    // count would miss; our callback writes silence until a mixer is attached.
    SDL_PauseAudioDevice(id, 0);
    return b;
}

SdlAudioBackend::~SdlAudioBackend() {
    if (device_ && device_->id) {
        SDL_CloseAudioDevice(device_->id); // waits for a running callback
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
}

void SdlAudioBackend::attach(AudioMixer& mixer) {
    if (!device_ || !device_->id) return;
    device_->mixer.store(&mixer);
}

} // namespace engine
