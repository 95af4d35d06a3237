// The SDL backend: a window showing the framebuffer through the DAC palette, the
// keyboard turned into set-1 bytes for the keyboard handler, the speaker as a
// band-limited square wave on the frame clock, and waits that sleep until the next
// timer tick.
//
// Sections: state | clock | screen | keyboard and events | waiting | speaker

#include <SDL2/SDL.h>
#include <dlfcn.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <vector>

#include "platform/backend.h"
#include "platform/machine.h"
#include "platform/runtime.h"
#include "platform/sdl/keymap.h"
#include "platform/square_synth.h"
#include "platform/timer.h"
#include "platform/tone_schedule.h"

namespace {

// ---------------------------------------------------------------- state

using SteadyClock = std::chrono::steady_clock;

const SteadyClock::time_point startTime = SteadyClock::now();
SDL_Window* window = nullptr;
SDL_AudioDeviceID audioDevice = 0;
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
// The framebuffer goes straight into the window's surface: only the 16 x 16 tiles
// that changed since the last present are converted through the palette and sent,
// so a frame in which a few objects moved costs a few small copies. The picture is
// scaled to the largest 4:3 area that fits, with black bars, by nearest pixel.

SDL_Rect picture;                // where the 640 x 480 picture lies in the window
std::vector<uint16_t> columnOf;  // window x - picture.x -> framebuffer x
std::vector<uint16_t> rowOf;     // window y - picture.y -> framebuffer y
int surfaceWidth = -1;
int surfaceHeight = -1;
std::vector<SDL_Rect> updates;

// Recomputes the picture's place when the window's size has changed; true then.
bool FitPicture(const SDL_Surface* surface) {
    if (surface->w == surfaceWidth && surface->h == surfaceHeight) {
        return false;
    }
    surfaceWidth = surface->w;
    surfaceHeight = surface->h;
    int w = surfaceWidth;
    int h = w * kScreenHeight / kScreenWidth;
    if (h > surfaceHeight) {
        h = surfaceHeight;
        w = h * kScreenWidth / kScreenHeight;
    }
    picture = SDL_Rect{(surfaceWidth - w) / 2, (surfaceHeight - h) / 2, w, h};
    columnOf.resize(w);
    rowOf.resize(h);
    for (int x = 0; x < w; ++x) {
        columnOf[x] = static_cast<uint16_t>(x * kScreenWidth / w);
    }
    for (int y = 0; y < h; ++y) {
        rowOf[y] = static_cast<uint16_t>(y * kScreenHeight / h);
    }
    return true;
}

// The first window coordinate whose framebuffer coordinate is `source` or more.
int WindowStart(int source, int size, int pictureSize) {
    return (source * pictureSize + size - 1) / size;
}

// What the window shows now, as colour indices: pixels that have not changed since
// the last present are not written again (the window's memory is shared with the
// display server, so every needless write costs).
uint8_t shown[kScreenHeight][kScreenWidth];

// Row pieces are whole tiles, 16 bytes each: compared and copied 8 bytes at a time
// inline, since a library call costs more than the work for so few bytes.
bool RowDiffers(const uint8_t* a, const uint8_t* b, int sx0, int sx1) {
    for (int x = sx0; x < sx1; x += 8) {
        uint64_t u;
        uint64_t v;
        std::memcpy(&u, a + x, 8);
        std::memcpy(&v, b + x, 8);
        if (u != v) {
            return true;
        }
    }
    return false;
}

void CopyRow(uint8_t* to, const uint8_t* from, int sx0, int sx1) {
    for (int x = sx0; x < sx1; x += 8) {
        std::memcpy(to + x, from + x, 8);
    }
}

// Converts the framebuffer columns sx0..sx1-1 into the window rectangle r, writing
// only the pixels whose colour index differs from what the window shows.
template <typename Pixel>
void ConvertRect(SDL_Surface* surface, const SDL_Rect& r, int sx0, int sx1, bool force,
                 const uint32_t lut[16]) {
    static uint8_t before[kScreenWidth];  // the shown row as it was before this present
    int lastRow = -1;
    bool changed = false;
    const uint16_t* column = columnOf.data() + (r.x - picture.x);
    for (int y = r.y; y < r.y + r.h; ++y) {
        const int sy = rowOf[y - picture.y];
        const uint8_t* source = machine.pixels[sy];
        if (sy != lastRow) {  // a scaled picture shows one framebuffer row several times
            lastRow = sy;
            changed = force || RowDiffers(source, shown[sy], sx0, sx1);
            if (changed) {
                CopyRow(before, shown[sy], sx0, sx1);
                CopyRow(shown[sy], source, sx0, sx1);
            }
        }
        if (!changed) {
            continue;
        }
        Pixel* out =
            reinterpret_cast<Pixel*>(static_cast<uint8_t*>(surface->pixels) + y * surface->pitch) +
            r.x;
        for (int x = 0; x < r.w; ++x) {
            const int sx = column[x];
            if (force || source[sx] != before[sx]) {
                out[x] = static_cast<Pixel>(lut[source[sx] & 15]);
            }
        }
    }
}

void Present() {
    if (window == nullptr) {
        return;
    }
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    if (surface == nullptr) {
        return;
    }
    const int bytes = surface->format->BytesPerPixel;
    if (FitPicture(surface)) {
        SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
        MarkScreenDirty();
        updates.assign(1, SDL_Rect{0, 0, surfaceWidth, surfaceHeight});
    } else {
        updates.clear();
    }
    uint32_t lut[16];
    for (int i = 0; i < 16; ++i) {
        const uint32_t rgb = PaletteRgb(static_cast<uint8_t>(i));
        lut[i] = SDL_MapRGB(surface->format, static_cast<Uint8>(rgb >> 16),
                            static_cast<Uint8>(rgb >> 8), static_cast<Uint8>(rgb));
    }
    const bool whole = !updates.empty();
    // New colours change the picture without changing a colour index.
    static uint32_t lutShown[16];
    const bool force = whole || std::memcmp(lut, lutShown, sizeof lut) != 0;
    std::memcpy(lutShown, lut, sizeof lut);
    if (SDL_MUSTLOCK(surface)) {
        SDL_LockSurface(surface);
    }
    constexpr int kColumns = kScreenWidth / kTileSize;
    for (int row = 0; row < kScreenHeight / kTileSize; ++row) {
        uint64_t bits = machine.dirtyTiles[row];
        machine.dirtyTiles[row] = 0;
        int column = 0;
        while (bits != 0 && column < kColumns) {
            if ((bits & (uint64_t{1} << column)) == 0) {
                ++column;
                continue;
            }
            int last = column;  // a run of changed tiles becomes one rectangle
            while (last + 1 < kColumns && (bits & (uint64_t{1} << (last + 1))) != 0) {
                ++last;
            }
            bits &= ~(((uint64_t{2} << last) - 1) & ~((uint64_t{1} << column) - 1));
            const int x0 = WindowStart(column * kTileSize, kScreenWidth, picture.w);
            const int x1 = WindowStart((last + 1) * kTileSize, kScreenWidth, picture.w);
            const int y0 = WindowStart(row * kTileSize, kScreenHeight, picture.h);
            const int y1 = WindowStart((row + 1) * kTileSize, kScreenHeight, picture.h);
            const SDL_Rect r{picture.x + x0, picture.y + y0, x1 - x0, y1 - y0};
            if (r.w > 0 && r.h > 0) {
                const int sx0 = column * kTileSize;
                const int sx1 = (last + 1) * kTileSize;
                if (bytes == 4) {
                    ConvertRect<uint32_t>(surface, r, sx0, sx1, force, lut);
                } else if (bytes == 2) {
                    ConvertRect<uint16_t>(surface, r, sx0, sx1, force, lut);
                } else if (bytes == 1) {
                    ConvertRect<uint8_t>(surface, r, sx0, sx1, force, lut);
                }
                if (!whole) {
                    // One request for the box around all changes: fewer round trips to
                    // the display server than one a tile run.
                    if (updates.empty()) {
                        updates.push_back(r);
                    } else {
                        SDL_UnionRect(&updates[0], &r, &updates[0]);
                    }
                }
            }
            column = last + 1;
        }
    }
    if (SDL_MUSTLOCK(surface)) {
        SDL_UnlockSurface(surface);
    }
    if (!updates.empty()) {
        SDL_UpdateWindowSurfaceRects(window, updates.data(), static_cast<int>(updates.size()));
    }
    machine.screenChanged = false;
    LogShownPresses();
}

// ---------------------------------------------------------------- speaker

// The band-limited square wave of platform/square_synth, its changes placed in the
// stream by platform/tone_schedule: each at the sample handed to SDL one fixed delay
// after the tick on which its frame began. Without a device the game plays silently
// and its requests cost nothing.

class AudioClock final : public StreamClock {
public:
    uint64_t Now() override { return BackendClock(); }
};

AudioClock audioClock;
std::unique_ptr<ToneSchedule> toneSchedule;  // while a device plays
std::unique_ptr<SquareSynth> squareWave;

// With ZADER_AUDIO_LOG set, every buffer (its first sample, when it was asked for) and
// every change of tone (its stamp, the sample where it is heard, the tone) is kept and
// written to that file when the program ends, for bench/speaker_analyse, with the
// count of changes placed late and of the times the device's pace was lost.
const char* audioLogPath = nullptr;
struct AudioLogBuffer {
    int64_t start;
    int64_t ns;
};
struct AudioLogChange {
    int64_t stampNs;
    int64_t centre;
    uint16_t hz;
};
std::vector<AudioLogBuffer> audioLogBuffers;  // audio thread only while the device is open
std::vector<AudioLogChange> audioLogChanges;

void AudioCallback(void*, Uint8* stream, int length) {
    float* out = reinterpret_cast<float*>(stream);
    const int count = length / static_cast<int>(sizeof(float));
    ScheduledChange changes[32];
    const int n = RenderSpeaker(*toneSchedule, *squareWave, out, count, changes, 32);
    if (audioLogPath != nullptr) {
        if (audioLogBuffers.size() < audioLogBuffers.capacity()) {
            audioLogBuffers.push_back(AudioLogBuffer{
                toneSchedule->BufferStart(), ClockToNanoseconds(toneSchedule->BufferClock())});
        }
        for (int i = 0; i < n && audioLogChanges.size() < audioLogChanges.capacity(); ++i) {
            audioLogChanges.push_back(AudioLogChange{
                ClockToNanoseconds(changes[i].stamp),
                toneSchedule->BufferStart() + changes[i].offset + SquareSynth::kLatency,
                changes[i].hz});
        }
    }
}

void WriteAudioLog() {
    if (audioLogPath == nullptr) {
        return;
    }
    if (FILE* log = std::fopen(audioLogPath, "w")) {
        for (const AudioLogBuffer& b : audioLogBuffers) {
            std::fprintf(log, "buffer %lld %lld\n", static_cast<long long>(b.start),
                         static_cast<long long>(b.ns));
        }
        for (const AudioLogChange& c : audioLogChanges) {
            std::fprintf(log, "change %lld %lld %u\n", static_cast<long long>(c.stampNs),
                         static_cast<long long>(c.centre), c.hz);
        }
        std::fprintf(log, "late %llu restarts %llu\n",
                     static_cast<unsigned long long>(toneSchedule->LateChanges()),
                     static_cast<unsigned long long>(toneSchedule->Restarts()));
        std::fclose(log);
    }
    audioLogPath = nullptr;
}

// ALSA reports each failed open on stderr: eight lines on a machine without a sound
// card while SDL looks for a device. Its error handler is silenced before SDL opens
// audio, looked up in the process (SDL's own ALSA library) or loaded for the purpose.
extern "C" void QuietAlsaError(const char*, int, const char*, int, const char*, ...) {}

void QuietAlsa() {
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    using SetHandler = int (*)(Handler);
    void* set = dlsym(RTLD_DEFAULT, "snd_lib_error_set_handler");
    if (set == nullptr) {
        if (void* alsa = dlopen("libasound.so.2", RTLD_LAZY)) {  // stays loaded for SDL
            set = dlsym(alsa, "snd_lib_error_set_handler");
        }
    }
    if (set != nullptr) {
        reinterpret_cast<SetHandler>(set)(QuietAlsaError);
    }
}

void OpenAudio() {
    QuietAlsa();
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
    squareWave = std::make_unique<SquareSynth>(have.freq);
    toneSchedule =
        std::make_unique<ToneSchedule>(have.freq, have.samples, SquareSynth::kLatency, audioClock);
    audioLogPath = std::getenv("ZADER_AUDIO_LOG");
    if (audioLogPath != nullptr) {
        audioLogBuffers.reserve(1 << 21);  // about three hours of 256-sample buffers
        audioLogChanges.reserve(1 << 20);  // and of frames
    }
    SDL_PauseAudioDevice(audioDevice, 0);
}

void CloseAudio() {
    if (audioDevice != 0) {
        SDL_CloseAudioDevice(audioDevice);  // the audio thread has ended when this returns
        audioDevice = 0;
    }
    WriteAudioLog();
    toneSchedule.reset();
    squareWave.reset();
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
        case SDL_QUIT: throw ProgramExit{0};  // closing the window ends the program from any loop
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
            if (latencyLogPath != nullptr && event.key.repeat == 0 &&
                pressesTakenIn.size() < pressesTakenIn.capacity()) {
                pressesTakenIn.push_back(RealTimeNs());
            }
            break;
        }
        case SDL_KEYUP: SendKey(event.key.keysym.scancode, false); break;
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
    surfaceWidth = -1;  // the first present draws the whole window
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

void BackendSpeaker(uint16_t hz, uint64_t stamp) {
    if (toneSchedule != nullptr) {
        toneSchedule->Request(stamp, hz);
    }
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
    CloseAudio();
    if (window != nullptr) {
        SDL_DestroyWindow(window);
        window = nullptr;
    }
    if (sdlStarted) {
        SDL_Quit();
        sdlStarted = false;
    }
}
