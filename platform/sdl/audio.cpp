// Audio of the SDL backend: the PC speaker as a square wave on SDL's audio device,
// opened once at start-up by BackendOpenSpeaker. Without a real device (none at
// all, or only SDL's dummy and disk drivers that nobody asked for) the game plays
// silently. The tone's timing is the game's: this file only sounds what it is told.

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "platform/backend.h"
#include "platform/sdl/sdl_parts.h"

namespace {

SDL_AudioDeviceID audioDevice = 0;
int audioRate = 48000;

std::atomic<uint32_t> speakerHz{0};
double wavePhase = 0.0;  // audio thread only

// A square wave whose phase runs on across changes of pitch, so that a new tone
// starts without a click.
void AudioCallback(void*, Uint8* stream, int length) {
    float* out = reinterpret_cast<float*>(stream);
    const int count = length / static_cast<int>(sizeof(float));
    const uint32_t hz = speakerHz.load(std::memory_order_relaxed);
    constexpr float kLevel = 0.12f;
    if (hz == 0) {
        for (int i = 0; i < count; ++i) {
            out[i] = 0.0f;
        }
        return;
    }
    const double step = static_cast<double>(hz) / audioRate;
    for (int i = 0; i < count; ++i) {
        out[i] = wavePhase < 0.5 ? kLevel : -kLevel;
        wavePhase += step;
        wavePhase -= static_cast<int>(wavePhase);
    }
}

void OpenAudio() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        return;  // no sound device: the game plays silently
    }
    SDL_AudioSpec want{};
    SDL_AudioSpec have{};
    want.freq = 48000;
    want.format = AUDIO_F32SYS;
    want.channels = 1;
    want.samples = 256;
    want.callback = AudioCallback;
    audioDevice = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (audioDevice == 0) {
        return;
    }
    const char* driver = SDL_GetCurrentAudioDriver();
    if (driver != nullptr && std::getenv("SDL_AUDIODRIVER") == nullptr &&
        (std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "disk") == 0)) {
        SDL_CloseAudioDevice(audioDevice);  // no real device: stay silent, spend nothing
        audioDevice = 0;
        return;
    }
    audioRate = have.freq;
    SDL_PauseAudioDevice(audioDevice, 0);
}

bool audioOpened = false;

}  // namespace

void BackendOpenSpeaker() {
    if (!audioOpened) {
        audioOpened = true;
        OpenAudio();
    }
}

void BackendSpeaker(uint16_t hz) {
    speakerHz.store(hz, std::memory_order_relaxed);
}

void CloseAudio() {
    if (audioDevice != 0) {
        SDL_CloseAudioDevice(audioDevice);
        audioDevice = 0;
    }
    if (audioOpened) {
        audioOpened = false;
        if (SDL_WasInit(SDL_INIT_AUDIO) != 0) {
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
        }
    }
}
