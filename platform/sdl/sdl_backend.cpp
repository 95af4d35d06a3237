// The SDL backend: a window showing the framebuffer through the DAC palette, the
// keyboard turned into set-1 bytes for the keyboard handler, the speaker as a square
// wave, and waits that sleep until the next timer tick.
//
// Sections: state | clock | screen | keyboard and events | waiting | speaker

#include <SDL2/SDL.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/backend.h"
#include "platform/machine.h"
#include "platform/runtime.h"
#include "platform/sdl/keymap.h"
#include "platform/timer.h"

namespace {

// ---------------------------------------------------------------- state

using SteadyClock = std::chrono::steady_clock;

const SteadyClock::time_point startTime = SteadyClock::now();
SDL_Window* window = nullptr;
SDL_Renderer* renderer = nullptr;
SDL_Texture* texture = nullptr;
SDL_AudioDeviceID audioDevice = 0;
int audioRate = 48000;
bool sdlStarted = false;
bool waitedThisFrame = false;
uint8_t heldKeys[256];  // keys whose press has reached the keyboard handler

// ---------------------------------------------------------------- clock

int64_t ClockToNanoseconds(uint64_t clock) {
    return static_cast<int64_t>(static_cast<unsigned __int128>(clock) * 1000000000u /
                                kTimerInputHz);
}

// ---------------------------------------------------------------- screen

void Present() {
    if (renderer == nullptr) {
        return;
    }
    void* data = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(texture, nullptr, &data, &pitch) == 0) {
        uint32_t lut[16];
        for (int i = 0; i < 16; ++i) {
            lut[i] = 0xFF000000u | PaletteRgb(static_cast<uint8_t>(i));
        }
        for (int y = 0; y < kScreenHeight; ++y) {
            uint32_t* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(data) + y * pitch);
            const uint8_t* source = machine.pixels[y];
            for (int x = 0; x < kScreenWidth; ++x) {
                row[x] = lut[source[x] & 15];
            }
        }
        SDL_UnlockTexture(texture);
    }
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    SDL_RenderCopy(renderer, texture, nullptr, nullptr);
    SDL_RenderPresent(renderer);
    machine.screenChanged = false;
}

// ---------------------------------------------------------------- speaker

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
    audioRate = have.freq;
    SDL_PauseAudioDevice(audioDevice, 0);
}

// ---------------------------------------------------------------- keyboard and events

void SendKey(SDL_Scancode key, bool down) {
    uint8_t bytes[6];
    const int n = KeyBytes(key, down, bytes);
    for (int i = 0; i < n; ++i) {
        DeliverByte(bytes[i]);
    }
    const int code = Set1CodeOf(key);
    if (code >= 0) {
        heldKeys[code] = down ? 1 : 0;
    }
}

// A key still held when the window loses the keyboard is released, so that it
// cannot stay down in the key table for good.
void ReleaseHeldKeys() {
    for (int code = 0; code < 256; ++code) {
        if (heldKeys[code] != 0) {
            heldKeys[code] = 0;
            DeliverKey(static_cast<uint8_t>(code), false);
        }
    }
}

void ToggleFullscreen() {
    const bool full = (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    SDL_SetWindowFullscreen(window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    machine.screenChanged = true;
}

void HandleEvent(const SDL_Event& event) {
    switch (event.type) {
        case SDL_QUIT:
            throw ProgramExit{0};  // closing the window ends the program from any loop
        case SDL_KEYDOWN: {
            const SDL_Scancode key = event.key.keysym.scancode;
            if (key == SDL_SCANCODE_RETURN && (event.key.keysym.mod & KMOD_ALT) != 0) {
                if (event.key.repeat == 0) {
                    ToggleFullscreen();
                }
                return;  // Alt+Enter belongs to the window, not to the game
            }
            const int code = Set1CodeOf(key);
            if (event.key.repeat != 0 && (code < 0 || heldKeys[code] == 0)) {
                return;  // repeats of a press the game never saw (held through the title)
            }
            SendKey(key, true);
            break;
        }
        case SDL_KEYUP:
            SendKey(event.key.keysym.scancode, false);
            break;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                ReleaseHeldKeys();
            } else if (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
                       event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                machine.screenChanged = true;
            }
            break;
        default:
            break;
    }
}

void PumpEvents() {
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
        HandleEvent(event);
    }
}

}  // namespace

// ---------------------------------------------------------------- backend interface

uint64_t BackendClock() {
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(SteadyClock::now() -
                                                                         startTime)
                        .count();
    return static_cast<uint64_t>(static_cast<unsigned __int128>(ns) * kTimerInputHz /
                                 1000000000u);
}

bool BackendOpenScreen(std::string& message) {
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");  // sharp pixels
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        message = SDL_GetError();
        return false;
    }
    sdlStarted = true;
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver != nullptr && std::getenv("SDL_VIDEODRIVER") == nullptr &&
        (std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "offscreen") == 0)) {
        message = std::string("no display to open a window on (only the ") + driver +
                  " video driver is available)";
        BackendShutdown();
        return false;
    }
    int scale = 1;
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w >= 2 * kScreenWidth &&
        usable.h >= 2 * kScreenHeight + 64) {
        scale = 2;
    }
    window = SDL_CreateWindow("Zader", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                              kScreenWidth * scale, kScreenHeight * scale, SDL_WINDOW_RESIZABLE);
    if (window == nullptr) {
        message = SDL_GetError();
        BackendShutdown();
        return false;
    }
    renderer = SDL_CreateRenderer(window, -1, 0);
    if (renderer == nullptr) {
        renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    }
    if (renderer == nullptr) {
        message = SDL_GetError();
        BackendShutdown();
        return false;
    }
    SDL_RenderSetLogicalSize(renderer, kScreenWidth, kScreenHeight);  // 4:3, black bars
    texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                kScreenWidth, kScreenHeight);
    if (texture == nullptr) {
        message = SDL_GetError();
        BackendShutdown();
        return false;
    }
    std::memset(heldKeys, 0, sizeof heldKeys);
    OpenAudio();
    return true;
}

void BackendCloseScreen() {
    BackendShutdown();
}

void BackendWait(WaitReason) {
    waitedThisFrame = true;
    PumpEvents();
    if (machine.screenChanged) {
        Present();
    }
    // Sleep until the next tick: coarsely while listening for events, then the last
    // stretch to the exact moment.
    const int64_t target = ClockToNanoseconds(machine.nextTickClock);
    for (;;) {
        const int64_t now = ClockToNanoseconds(BackendClock());
        const int64_t left = target - now;
        if (left <= 2000000) {
            break;
        }
        SDL_Event event;
        if (SDL_WaitEventTimeout(&event, static_cast<int>((left - 1500000) / 1000000)) != 0) {
            HandleEvent(event);
            return;  // something happened: let the program look at it
        }
    }
    const auto wake = startTime + std::chrono::nanoseconds(target);
    const auto wakeNs = std::chrono::duration_cast<std::chrono::nanoseconds>(
                            wake.time_since_epoch())
                            .count();
    timespec when{static_cast<time_t>(wakeNs / 1000000000), static_cast<long>(wakeNs % 1000000000)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &when, nullptr) == EINTR) {
    }
}

void BackendFrameEnd() {
    // A frame that overran its tick never waited: keep the window alive anyway.
    if (!waitedThisFrame) {
        PumpEvents();
        if (machine.screenChanged) {
            Present();
        }
    }
    waitedThisFrame = false;
}

void BackendSpeaker(uint16_t hz) {
    speakerHz.store(hz, std::memory_order_relaxed);
}

uint32_t BackendTimeOfDay() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&seconds, &local);
    const auto centis =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() /
        10 % 100;
    return static_cast<uint32_t>(((local.tm_hour * 60 + local.tm_min) * 60 + local.tm_sec) * 100 +
                                 centis);
}

void BackendShutdown() {
    if (audioDevice != 0) {
        SDL_CloseAudioDevice(audioDevice);
        audioDevice = 0;
    }
    if (texture != nullptr) {
        SDL_DestroyTexture(texture);
        texture = nullptr;
    }
    if (renderer != nullptr) {
        SDL_DestroyRenderer(renderer);
        renderer = nullptr;
    }
    if (window != nullptr) {
        SDL_DestroyWindow(window);
        window = nullptr;
    }
    if (sdlStarted) {
        SDL_Quit();
        sdlStarted = false;
    }
}
