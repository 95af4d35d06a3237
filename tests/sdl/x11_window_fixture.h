// A window of the real SDL backend on an X display (Xvfb, with ZADER_X11_TESTS set;
// skipped elsewhere), shown through the backend's own shared memory: a fresh machine,
// the screen opened as the game opens it, the window's connection and window at hand
// for the test to talk to the same server, closed after the test. Include it after
// every header that uses the names of Xlib's macros (None, Bool, Status, Below).
#pragma once

#include <X11/Xlib.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "backends/sdl/sdl_parts.h"
#include "backends/sdl/x11_present.h"
#include "machine/machine.h"
#include "platform/vga.h"

class X11WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::getenv("ZADER_X11_TESTS") == nullptr) {
            GTEST_SKIP() << "runs under Xvfb (ZADER_X11_TESTS)";
        }
        setenv("SDL_VIDEODRIVER", "x11", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        setenv("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1", 1);
        ResetMachine();
        std::string message;
        ASSERT_EQ(GraphStart(message), 0) << message;
        ASSERT_TRUE(UsingX11Present()) << "the window is not shown through X shared memory";
        display_ = static_cast<Display*>(X11PresentDisplay());
        window_ = X11PresentWindow();
    }

    // The test's own SetUp goes on only when this one got the window.
    bool HasWindow() const { return display_ != nullptr && !HasFatalFailure(); }

    void TearDown() override { GraphClose(); }

    Display* display_ = nullptr;
    Window window_ = 0;
};
