// The cost of one frame of play in a busy scene: eight large boulders split down to
// 32 small pieces, the saucer crossing, four player bullets and the saucer's in
// flight, all 64 debris particles alive, the ship turning under thrust. Every
// iteration starts again from the same saved scene, so the scene stays busy; only
// RunPlayFrame itself is timed. And the conversion of that frame's changed tiles into
// a window's pixels (PictureConverter::Convert) at 1x, 2x and a scale between.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "backends/headless/headless.h"
#include "base/frame_clock.h"
#include "base/game_state.h"
#include "input/keyboard.h"
#include "machine/machine.h"
#include "machine/picture.h"
#include "platform/vga.h"
#include "play/boulders.h"
#include "play/debris.h"
#include "play/hit_tables.h"
#include "shell/zader.h"

namespace {

constexpr double kFrameBudget = 15360.0 / 1193182.0;  // seconds: one tick at the game rate

// The machine after start-up, with the shipped hit tables and the shipped keys.
void StartMachine() {
    ResetMachine();
    ResetHeadless(nullptr, 12345);
    ClearGameState();
    const std::string home = std::filesystem::current_path().string();
    std::filesystem::current_path(std::filesystem::path(ZADER_SOURCE_DIR) / "data");
    LoadHitTables();
    std::filesystem::current_path(home);
    std::string message;
    if (GraphStart(message) != 0) {
        std::fprintf(stderr, "no screen: %s\n", message.c_str());
        std::abort();
    }
    SetupPalette();
    keyboard.Init();
    for (int i = 0; i < kDebrisParticles; ++i) {
        game.debrisAge[i] = 20;
    }
    game.keyRotateLeft = 203;
    game.keyRotateRight = 205;
    game.keyFire = 57;
    game.keyThrust = 200;
    game.keyHyperspace = 208;
    game.keyNextShip = 49;
    game.keyNewGame = 28;
    game.shipsPerGame = 3;
    game.colorMode = true;
    game.soundOn = true;
}

// A new game at a late level, its wave of eight large boulders split to the end.
void BuildBusyScene(bool splitToSmall) {
    StartNewGame();
    game.level = 15;
    StartWave();
    if (splitToSmall) {
        for (int16_t i = 1; i <= 8; ++i) {
            SplitBoulder(i);  // large to medium, the second medium appended
        }
        for (int16_t i = 1; i <= 16; ++i) {
            SplitBoulder(i);  // medium to small: 32 small pieces, 24 bursts of debris
        }
    } else {
        for (int16_t i = 0; i < 8; ++i) {
            SpawnDebris(static_cast<int16_t>(80 + 60 * i), 400);  // the whole ring alive
        }
    }
    game.saucerTimer = 1;  // crossing, halfway over
    game.saucerX = 300;
    game.saucerVX = 1;
    game.saucerY = 120;
    game.saucerVY = 0;
    game.saucerSize = 1;

    game.shipAbsent = false;
    game.shipX = 320.0;
    game.shipY = 240.0;
    game.shipVX = 0.3;
    game.shipVY = -0.2;
    game.shipAngle = 1.57;
    game.shipSin = std::sin(game.shipAngle);
    game.shipCos = std::cos(game.shipAngle);
    game.flameLength = 5.0;
    game.shipsLeft = 3;
    for (int i = 1; i <= 5; ++i) {
        const double heading = i * 1.2;
        game.bulletLive[i] = true;
        game.bulletX[i] = 320.0 + 60.0 * std::cos(heading);
        game.bulletY[i] = 240.0 - 60.0 * std::sin(heading);
        game.bulletVX[i] = 2.7 * std::cos(heading);
        game.bulletVY[i] = -2.7 * std::sin(heading);
        game.bulletAge[i] = 20;
    }
    game.playerBullets = 4;
    for (int i = 1; i <= 7; ++i) {
        game.score[i] = static_cast<uint8_t>(i);
    }
    // Held through every frame: the ship turns under thrust.
    HeadlessKey(game.keyThrust, true);
    HeadlessKey(game.keyRotateLeft, true);
}

// The scene as the measurement describes it, before and after one frame: an empty
// string, or what is missing.
std::string WhatIsMissing(bool splitToSmall) {
    const GameState saved = game;
    std::string missing;
    for (int pass = 0; pass < 2; ++pass) {
        int pieces = 0;
        for (int i = 1; i <= game.boulderCount; ++i) {
            pieces += game.boulderSize[i] == (splitToSmall ? 3 : 1);
        }
        int debris = 0;
        for (int i = 0; i < kDebrisParticles; ++i) {
            debris += game.debrisAge[i] < 20;
        }
        int bullets = 0;
        for (int i = 1; i <= kBulletSlots; ++i) {
            bullets += game.bulletLive[i];
        }
        if (pieces != (splitToSmall ? 32 : 8)) {
            missing += " boulders " + std::to_string(pieces);
        }
        if (debris != kDebrisParticles) {
            missing += " debris " + std::to_string(debris);
        }
        if (bullets != kBulletSlots) {
            missing += " bullets " + std::to_string(bullets);
        }
        if (game.saucerTimer != 1 || game.shipAbsent || game.shipExplosion != 0) {
            missing += " saucer or ship";
        }
        RunPlayFrame();
    }
    game = saved;
    return missing;
}

// One frame of play from the saved scene, timed alone; the copy back of the scene
// is outside the timing.
void RunFrames(benchmark::State& state, bool splitToSmall) {
    StartMachine();
    BuildBusyScene(splitToSmall);
    const GameState scene = game;
    const std::string wrong = WhatIsMissing(splitToSmall);
    if (!wrong.empty()) {
        state.SkipWithError(("the scene is not as described: " + wrong).c_str());
        keyboard.Done();
        return;
    }
    double total = 0.0;
    for (auto _ : state) {
        game = scene;
        const auto start = std::chrono::steady_clock::now();
        RunPlayFrame();
        const auto end = std::chrono::steady_clock::now();
        benchmark::ClobberMemory();
        const double seconds = std::chrono::duration<double>(end - start).count();
        state.SetIterationTime(seconds);
        total += seconds;
    }
    const double perFrame = total / static_cast<double>(state.iterations());
    state.counters["frame_us"] = perFrame * 1e6;
    state.counters["budget_pct"] = 100.0 * perFrame / kFrameBudget;
    keyboard.Done();
}

// Two framebuffers a frame of the busy scene apart, and the tiles that frame marked.
struct FramePair {
    uint8_t before[kScreenHeight][kScreenWidth];
    uint8_t after[kScreenHeight][kScreenWidth];
    uint64_t dirty[kScreenHeight / kTileSize];
    int tiles;
};

std::unique_ptr<FramePair> BusyFramePair() {
    StartMachine();
    BuildBusyScene(true);
    RunPlayFrame();  // the scene drawn once, so that the next frame moves it
    RunPlayFrame();
    auto pair = std::make_unique<FramePair>();
    std::memcpy(pair->before, machine.pixels, sizeof pair->before);
    std::memset(machine.dirtyTiles, 0, sizeof machine.dirtyTiles);
    RunPlayFrame();
    std::memcpy(pair->after, machine.pixels, sizeof pair->after);
    std::memcpy(pair->dirty, machine.dirtyTiles, sizeof pair->dirty);
    pair->tiles = 0;
    for (const uint64_t row : pair->dirty) {
        pair->tiles += __builtin_popcountll(row);
    }
    keyboard.Done();
    return pair;
}

// One frame's changed tiles converted into a 32-bit window of width x height (the
// picture fitted 4:3), the frames taken back and forth; only the conversion is timed.
// With `slots`, each changed tile whole into a slot of a staging buffer (as the window
// on X sends them) instead of its changed pixels into the window.
void ConvertFrames(benchmark::State& state, bool slots) {
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    const std::unique_ptr<FramePair> pair = BusyFramePair();
    constexpr uint32_t kTable[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                     0xAA5500, 0xAAAAAA, 0xFF8000, 0x5555FF, 0x55FF55, 0x55FFFF,
                                     0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
    std::vector<uint32_t> window(static_cast<size_t>(width) * height);
    const PixelBuffer out{window.data(), width * 4, 4};
    auto converter = std::make_unique<PictureConverter>();
    converter->Place(width, height, FitPicture(width, height));
    std::vector<uint32_t> staging(static_cast<size_t>(converter->SlotWidth()) *
                                  converter->SlotHeight() * kTileCount);
    const PixelBuffer slotBuffer{staging.data(), converter->SlotWidth() * 4, 4};
    uint64_t dirty[kScreenHeight / kTileSize];
    // The whole picture first.
    if (slots) {
        converter->ConvertToSlots(pair->before, dirty, kTable, slotBuffer, kTileCount);
    } else {
        converter->Convert(pair->before, dirty, kTable, out);
    }
    bool forth = true;
    double total = 0.0;
    for (auto _ : state) {
        std::memcpy(dirty, pair->dirty, sizeof dirty);
        const auto& shown = forth ? pair->after : pair->before;
        const auto start = std::chrono::steady_clock::now();
        size_t written = 0;
        if (slots) {
            written =
                converter->ConvertToSlots(shown, dirty, kTable, slotBuffer, kTileCount).size();
        } else {
            const PictureBox box = converter->Convert(shown, dirty, kTable, out);
            written = static_cast<size_t>(box.w);
        }
        const auto end = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(written);
        benchmark::ClobberMemory();
        const double seconds = std::chrono::duration<double>(end - start).count();
        state.SetIterationTime(seconds);
        total += seconds;
        forth = !forth;
    }
    state.counters["convert_us"] = total / static_cast<double>(state.iterations()) * 1e6;
    state.counters["tiles"] = pair->tiles;
}

void BM_ConvertBusy(benchmark::State& state) {
    ConvertFrames(state, false);
}
void BM_ConvertBusySlots(benchmark::State& state) {
    ConvertFrames(state, true);
}

// Windows at 1x, 2x and 1.5625x (1000 x 750), each run timed by hand.
void ConvertWindows(benchmark::internal::Benchmark* bench) {
    bench->Args({640, 480})
        ->Args({1280, 960})
        ->Args({1000, 750})
        ->UseManualTime()
        ->Repetitions(15)
        ->ReportAggregatesOnly(true);
}

}  // namespace

// The busy frame's changes into a window.
BENCHMARK(BM_ConvertBusy)->Apply(ConvertWindows);

// The same changes tile by tile into slots, as the window on X sends them.
BENCHMARK(BM_ConvertBusySlots)->Apply(ConvertWindows);

// The scene of the measurement: 32 small pieces.
void BM_PlayFrameBusy(benchmark::State& state) {
    RunFrames(state, true);
}
BENCHMARK(BM_PlayFrameBusy)->UseManualTime()->Repetitions(15)->ReportAggregatesOnly(true);

// For comparison: the same scene with the eight large boulders still whole, the
// most outline pixels a wave ever draws.
void BM_PlayFrameEightLarge(benchmark::State& state) {
    RunFrames(state, false);
}
BENCHMARK(BM_PlayFrameEightLarge)->UseManualTime()->Repetitions(15)->ReportAggregatesOnly(true);
