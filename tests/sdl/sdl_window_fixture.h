// A window of the real SDL backend on SDL's dummy video driver, asked for by name:
// a fresh machine, the screen opened as the game opens it, closed after the test.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "backends/sdl/sdl_parts.h"
#include "machine/machine.h"
#include "platform/vga.h"

class SdlWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        ResetMachine();
        std::string message;
        ASSERT_EQ(GraphStart(message), 0) << message;
        ASSERT_NE(SdlWindow(), nullptr);
    }

    void TearDown() override { GraphClose(); }
};
