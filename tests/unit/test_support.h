// Shared test fixtures: a fresh machine, game state and headless clock per test.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "input/keyboard.h"
#include "platform/headless/headless.h"
#include "platform/machine.h"
#include "platform/vga.h"
#include "shell/game_state.h"

// Every test starts at program start: all fields zero, a black screen in graphics
// mode, the keyboard monitor installed, no driver on the headless clock.
class GameTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetMachine();
        ResetHeadless(nullptr, 12345);
        ClearGameState();
        std::string message;
        ASSERT_EQ(GraphStart(message), 0);
        keyboard.Init();
    }

    void TearDown() override { keyboard.Done(); }

    static void Press(uint8_t code) { HeadlessKey(code, true); }
    static void Release(uint8_t code) { HeadlessKey(code, false); }

    static uint8_t PixelAt(int x, int y) { return machine.pixels[y][x]; }

    // Number of pixels of the screen that are not colour 0.
    static int LitPixels() {
        int lit = 0;
        for (int y = 0; y < kScreenHeight; ++y) {
            for (int x = 0; x < kScreenWidth; ++x) {
                lit += machine.pixels[y][x] != 0;
            }
        }
        return lit;
    }

    static bool ScreenIsBlack() { return LitPixels() == 0; }
};
