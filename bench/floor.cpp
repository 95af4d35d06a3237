// The least a windowed game of this kind must do at rest, for bench/window_idle.sh to
// measure the game against: one wake a tick on an absolute clock at the game's rate,
// one event pump, and ten 32 x 32 tiles written into the window's surface and shown
// each frame, through the path the game's window uses (SDL's own framebuffer, no GL).
// Usage: zader_floor [SCALE] (the window is 640 x 480 times SCALE; Escape or closing
// the window ends it).

#include <SDL2/SDL.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <ctime>

namespace {

constexpr int64_t kTickNs = 15360LL * 1000000000LL / 1193182LL;  // 77.68 Hz
constexpr int kTiles = 10;
constexpr int kTileSide = 32;

int64_t Now() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

void SleepUntil(int64_t ns) {
    const timespec when{static_cast<time_t>(ns / 1000000000LL),
                        static_cast<long>(ns % 1000000000LL)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &when, nullptr) == EINTR) {
    }
}

// Takes in every waiting event; false once the program should end.
bool Pump() {
    SDL_Event event;
    bool going = true;
    while (SDL_PollEvent(&event) != 0) {
        if (event.type == SDL_QUIT ||
            (event.type == SDL_KEYDOWN && event.key.keysym.scancode == SDL_SCANCODE_ESCAPE)) {
            going = false;
        }
    }
    return going;
}

// Ten tiles on a diagonal that moves a tile's width each frame, in a colour that
// changes each frame: every pixel of every tile is written.
void DrawTiles(SDL_Surface* surface, uint64_t frame, SDL_Rect (&rects)[kTiles]) {
    const uint32_t colour = SDL_MapRGB(surface->format, static_cast<Uint8>(frame * 7),
                                       static_cast<Uint8>(frame * 13), 0x80);
    const int across = surface->w / kTileSide;
    const int down = surface->h / kTileSide;
    if (SDL_MUSTLOCK(surface)) {
        SDL_LockSurface(surface);
    }
    for (int i = 0; i < kTiles; ++i) {
        const int x = static_cast<int>((frame + static_cast<uint64_t>(i) * 5) % across) * kTileSide;
        const int y =
            static_cast<int>((frame / 3 + static_cast<uint64_t>(i) * 3) % down) * kTileSide;
        rects[i] = SDL_Rect{x, y, kTileSide, kTileSide};
        for (int row = 0; row < kTileSide; ++row) {
            auto* line = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(surface->pixels) +
                                                     (y + row) * surface->pitch) +
                         x;
            for (int column = 0; column < kTileSide; ++column) {
                line[column] = colour;
            }
        }
    }
    if (SDL_MUSTLOCK(surface)) {
        SDL_UnlockSurface(surface);
    }
}

}  // namespace

int main(int argc, char** argv) {
    const int scale = argc > 1 ? std::atoi(argv[1]) : 2;
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        SDL_Log("SDL_Init: %s", SDL_GetError());
        return 1;
    }
    SDL_Window* window = SDL_CreateWindow("Zader floor", SDL_WINDOWPOS_CENTERED,
                                          SDL_WINDOWPOS_CENTERED, 640 * scale, 480 * scale, 0);
    SDL_Surface* surface = window != nullptr ? SDL_GetWindowSurface(window) : nullptr;
    if (surface == nullptr || surface->format->BytesPerPixel != 4) {
        SDL_Log("no 32-bit window surface: %s", SDL_GetError());
        SDL_Quit();
        return 1;
    }
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
    SDL_UpdateWindowSurface(window);
    int64_t next = Now() + kTickNs;
    SDL_Rect rects[kTiles];
    for (uint64_t frame = 0; Pump(); ++frame) {
        DrawTiles(surface, frame, rects);
        SDL_UpdateWindowSurfaceRects(window, rects, kTiles);
        SleepUntil(next);
        next += kTickNs;
    }
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
