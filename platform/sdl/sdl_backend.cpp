// The SDL backend: a window showing the framebuffer through the DAC palette, the
// keyboard turned into set-1 bytes for the keyboard handler, the speaker as a square
// wave, and waits that sleep until the next timer tick.
//
// Sections: state | clock | screen | keyboard and events | waiting | speaker

#include <SDL2/SDL.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "platform/backend.h"
#include "platform/key_bytes.h"
#include "platform/machine.h"
#include "platform/picture.h"
#include "platform/runtime.h"
#include "platform/sdl/keymap.h"
#include "platform/timer.h"

namespace {

// ---------------------------------------------------------------- state

using SteadyClock = std::chrono::steady_clock;

const SteadyClock::time_point startTime = SteadyClock::now();
SDL_Window* window = nullptr;
SDL_AudioDeviceID audioDevice = 0;
int audioRate = 48000;
bool sdlStarted = false;
bool waitedThisFrame = false;
uint8_t heldKeys[256];  // keys whose press has reached the keyboard handler

// For measuring: with ZADER_FRAME_LOG set, the clock of every frame end is kept and
// written to that file, one number of nanoseconds a line, when the program ends.
std::vector<int64_t> frameLog;
const char* frameLogPath = nullptr;

// With ZADER_LATENCY_LOG set, each key press is written as two real-time clocks in
// nanoseconds: when the key table received it, and when the first picture of the
// frame that read it was shown.
const char* latencyLogPath = nullptr;
std::vector<int64_t> pressesTakenIn;   // received, not yet read by a frame
std::vector<int64_t> pressesAwaiting;  // read by the frame being drawn now
std::vector<std::pair<int64_t, int64_t>> latencyLog;

int64_t RealTimeNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

void LogShownPresses() {
    if (pressesAwaiting.empty()) {
        return;
    }
    const int64_t shownAt = RealTimeNs();
    for (int64_t takenIn : pressesAwaiting) {
        if (latencyLog.size() < latencyLog.capacity()) {
            latencyLog.emplace_back(takenIn, shownAt);
        }
    }
    pressesAwaiting.clear();
}

// ---------------------------------------------------------------- clock

int64_t ClockToNanoseconds(uint64_t clock) {
    return static_cast<int64_t>(static_cast<unsigned __int128>(clock) * 1000000000u /
                                kTimerInputHz);
}

// ---------------------------------------------------------------- screen
//
// The framebuffer goes straight into the window's surface through platform/picture:
// only the changed tiles are converted and the box around them sent. The picture
// is scaled to the largest 4:3 area that fits, with black bars.

PictureConverter converter;

void Present() {
    if (window == nullptr) {
        return;
    }
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    if (surface == nullptr) {
        return;
    }
    const bool whole = converter.Place(surface->w, surface->h, FitPicture(surface->w, surface->h));
    if (whole) {
        SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
    }
    uint32_t table[16];
    for (int i = 0; i < 16; ++i) {
        const uint32_t rgb = PaletteRgb(static_cast<uint8_t>(i));
        table[i] = SDL_MapRGB(surface->format, static_cast<Uint8>(rgb >> 16),
                              static_cast<Uint8>(rgb >> 8), static_cast<Uint8>(rgb));
    }
    if (SDL_MUSTLOCK(surface)) {
        SDL_LockSurface(surface);
    }
    const PictureBox box = converter.Convert(
        machine.pixels, machine.dirtyTiles, table,
        PixelBuffer{surface->pixels, surface->pitch, surface->format->BytesPerPixel});
    if (SDL_MUSTLOCK(surface)) {
        SDL_UnlockSurface(surface);
    }
    // One request for the box around all changes: fewer round trips to the display
    // server than one a tile run.
    const SDL_Rect update =
        whole ? SDL_Rect{0, 0, surface->w, surface->h} : SDL_Rect{box.x, box.y, box.w, box.h};
    if (update.w > 0 && update.h > 0) {
        SDL_UpdateWindowSurfaceRects(window, &update, 1);
    }
    machine.screenChanged = false;
    LogShownPresses();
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

// ---------------------------------------------------------------- keyboard and events

void SendKey(int code, bool down) {
    uint8_t bytes[6];
    const int n = PcKeyBytes(code, down, bytes);
    for (int i = 0; i < n; ++i) {
        DeliverByte(bytes[i]);
    }
    const int index = KeyTableIndexOf(code);
    if (index >= 0) {
        heldKeys[index] = down ? 1 : 0;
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
        case SDL_QUIT: throw ProgramExit{0};  // closing the window ends the program from any loop
        case SDL_KEYDOWN: {
            const SDL_Scancode key = event.key.keysym.scancode;
            if (key == SDL_SCANCODE_RETURN && (event.key.keysym.mod & KMOD_ALT) != 0) {
                if (event.key.repeat == 0) {
                    ToggleFullscreen();
                }
                return;  // Alt+Enter belongs to the window, not to the game
            }
            const int code = PcKeyCodeOf(key);
            const int index = KeyTableIndexOf(code);
            if (event.key.repeat != 0 && (index < 0 || heldKeys[index] == 0)) {
                return;  // repeats of a press the game never saw (held through the title)
            }
            SendKey(code, true);
            if (latencyLogPath != nullptr && event.key.repeat == 0 &&
                pressesTakenIn.size() < pressesTakenIn.capacity()) {
                pressesTakenIn.push_back(RealTimeNs());
            }
            break;
        }
        case SDL_KEYUP: SendKey(PcKeyCodeOf(event.key.keysym.scancode), false); break;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                ReleaseHeldKeys();
            } else if (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
                       event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                machine.screenChanged = true;
            }
            break;
        default: break;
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
    const auto ns =
        std::chrono::duration_cast<std::chrono::nanoseconds>(SteadyClock::now() - startTime)
            .count();
    return static_cast<uint64_t>(static_cast<unsigned __int128>(ns) * kTimerInputHz / 1000000000u);
}

bool BackendOpenScreen(std::string& message) {
    // The window's own shared-memory framebuffer, not a GL texture: the picture is
    // copied in changed tiles, which a GL upload of the whole frame would waste.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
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
    if (SDL_GetWindowSurface(window) == nullptr) {
        message = SDL_GetError();
        BackendShutdown();
        return false;
    }
    converter.Forget();  // the first present draws the whole window
    std::memset(heldKeys, 0, sizeof heldKeys);
    frameLogPath = std::getenv("ZADER_FRAME_LOG");
    if (frameLogPath != nullptr) {
        frameLog.reserve(1 << 22);  // about 15 hours of frames, allocated once
    }
    latencyLogPath = std::getenv("ZADER_LATENCY_LOG");
    if (latencyLogPath != nullptr) {
        pressesTakenIn.reserve(1024);
        pressesAwaiting.reserve(1024);
        latencyLog.reserve(1 << 20);
    }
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
    LogShownPresses();  // a press that changed nothing on the screen
    // Sleep until the next tick. Key events that arrive meanwhile are taken in when
    // the frame wait returns (BackendFrameEnd), before the frame reads the keys.
    const int64_t target = ClockToNanoseconds(machine.nextTickClock);
    const auto wake = startTime + std::chrono::nanoseconds(target);
    const auto wakeNs =
        std::chrono::duration_cast<std::chrono::nanoseconds>(wake.time_since_epoch()).count();
    timespec when{static_cast<time_t>(wakeNs / 1000000000), static_cast<long>(wakeNs % 1000000000)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &when, nullptr) == EINTR) {
    }
}

void BackendFrameEnd() {
    if (frameLogPath != nullptr && frameLog.size() < frameLog.capacity()) {
        frameLog.push_back(ClockToNanoseconds(BackendClock()));
    }
    PumpEvents();  // what was pressed during the sleep counts for this frame
    // A frame that overran its tick never waited: show it anyway.
    if (!waitedThisFrame && machine.screenChanged) {
        Present();
    }
    waitedThisFrame = false;
    // The frame that starts now is the one that reads the presses taken in so far.
    pressesAwaiting.insert(pressesAwaiting.end(), pressesTakenIn.begin(), pressesTakenIn.end());
    pressesTakenIn.clear();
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
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() / 10 %
        100;
    return static_cast<uint32_t>(((local.tm_hour * 60 + local.tm_min) * 60 + local.tm_sec) * 100 +
                                 centis);
}

void BackendShutdown() {
    if (frameLogPath != nullptr) {
        if (FILE* log = std::fopen(frameLogPath, "w")) {
            for (int64_t ns : frameLog) {
                std::fprintf(log, "%lld\n", static_cast<long long>(ns));
            }
            std::fclose(log);
        }
        frameLogPath = nullptr;
    }
    if (latencyLogPath != nullptr) {
        if (FILE* log = std::fopen(latencyLogPath, "w")) {
            for (const auto& [takenIn, shownAt] : latencyLog) {
                std::fprintf(log, "%lld %lld\n", static_cast<long long>(takenIn),
                             static_cast<long long>(shownAt));
            }
            std::fclose(log);
        }
        latencyLogPath = nullptr;
    }
    if (audioDevice != 0) {
        SDL_CloseAudioDevice(audioDevice);
        audioDevice = 0;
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
