// The frame end of the real SDL backend on an X display (Xvfb, with ZADER_X11_TESTS
// set; skipped elsewhere). While the server sends nothing but the completions of the
// window's own updates, SDL's pump is left out, eight frames in a row at most; a key
// that comes at any frame of such a stretch (also behind a completion already read
// in), an event in SDL's own queue and an open gamepad each have it run at the next
// frame end, and the key reaches the keyboard handler there.

#include <gtest/gtest.h>
#include <poll.h>

#include <string>
#include <vector>

#include "backends/sdl/sdl_parts.h"  // SDL, as the backend sees it
#include "backends/sdl/x11_present.h"
#include "machine/machine.h"
#include "platform/keyboard_port.h"
#include "platform/ports.h"
#include "platform/vga.h"
#include "tests/sdl/virtual_pad.h"

// Xlib's macros (None, Bool, Status) last, after every header that uses those names.
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include "tests/sdl/x11_window_fixture.h"

namespace {

constexpr int kQuietFrames = 8;

std::vector<uint8_t> received;

void RecordingHandler() {
    received.push_back(PortIn(0x60));
}

class X11FrameEvents : public X11WindowTest {
protected:
    void SetUp() override {
        X11WindowTest::SetUp();
        if (!HasWindow()) {
            return;
        }
        // Whatever the new window has to say first, and a first full picture.
        int frames = 0;
        while (!Quiet()) {
            ASSERT_LT(++frames, 2 * kQuietFrames) << "the new window's events do not end";
        }
        SetKeyboardVector(RecordingHandler);
        received.clear();
    }

    void TearDown() override {
        for (SDL_Joystick* pad : pads_) {
            SDL_JoystickClose(pad);
        }
        X11WindowTest::TearDown();
    }

    // One frame at rest: a pixel changes, the change is shown, its completion comes
    // back from the server, and the frame ends. True when SDL's pump was left out.
    bool Quiet() {
        PutPixel(static_cast<int16_t>(frame_ % 600), 10, static_cast<int>(frame_ % 15) + 1);
        ++frame_;
        PresentScreen();
        WaitForTheServer();
        return !TakeInFrameEvents();
    }

    // Frames at rest up to one that runs SDL's pump: the next starts a quiet stretch.
    void UntilThePumpRuns() {
        for (int i = 0; i <= kQuietFrames; ++i) {
            if (!Quiet()) {
                return;
            }
        }
        FAIL() << "no pump in " << kQuietFrames + 1 << " frames at rest";
    }

    // Until something the server sent waits on the socket (or is in Xlib's queue).
    void WaitForTheServer() const {
        if (XQLength(display_) > 0) {
            return;
        }
        pollfd fd{ConnectionNumber(display_), POLLIN, 0};
        ASSERT_EQ(poll(&fd, 1, 2000), 1) << "nothing came from the server";
    }

    // A key typed into the window, sent by another client (as a keyboard's comes from
    // the server), once it waits on the window's socket.
    void SendKey(KeySym sym, bool down) {
        Display* other = XOpenDisplay(nullptr);
        ASSERT_NE(other, nullptr);
        XKeyEvent key{};
        key.type = down ? KeyPress : KeyRelease;
        key.display = other;
        key.window = window_;
        key.root = DefaultRootWindow(other);
        key.time = CurrentTime;
        key.keycode = XKeysymToKeycode(other, sym);
        key.same_screen = True;
        XEvent event{};
        event.xkey = key;
        EXPECT_NE(XSendEvent(other, window_, True, down ? KeyPressMask : KeyReleaseMask, &event),
                  0);
        XSync(other, False);
        XCloseDisplay(other);
        pollfd fd{ConnectionNumber(display_), POLLIN, 0};
        ASSERT_EQ(poll(&fd, 1, 2000), 1) << "the key did not come";
    }

    unsigned frame_ = 0;
    std::vector<SDL_Joystick*> pads_;
};

TEST_F(X11FrameEvents, AtRestThePumpRunsOnceInNineFrames) {
    UntilThePumpRuns();
    std::string pattern;
    for (int i = 0; i < 3 * (kQuietFrames + 1); ++i) {
        pattern += Quiet() ? '.' : 'P';
    }
    EXPECT_EQ(pattern, "........P........P........P");
}

TEST_F(X11FrameEvents, AKeyAtAnyFrameOfAQuietStretchArrivesAtTheNextFrameEnd) {
    for (int quiet = 0; quiet <= kQuietFrames; ++quiet) {
        UntilThePumpRuns();
        for (int i = 0; i < quiet; ++i) {
            Quiet();
        }
        received.clear();
        SendKey(XK_a, true);
        EXPECT_TRUE(TakeInFrameEvents()) << "after " << quiet << " quiet frames";
        EXPECT_EQ(received, std::vector<uint8_t>{0x1E}) << "after " << quiet << " quiet frames";
        SendKey(XK_a, false);
        EXPECT_TRUE(TakeInFrameEvents());
        EXPECT_EQ(received, (std::vector<uint8_t>{0x1E, 0x9E}));
    }
}

// A wait for the server reads its completion into Xlib's queue beside the reply; a key
// behind it on the socket still counts at the frame end.
TEST_F(X11FrameEvents, AKeyBehindACompletionAlreadyReadArrivesAtTheNextFrameEnd) {
    UntilThePumpRuns();
    ASSERT_TRUE(Quiet());
    PutPixel(1, 1, 4);
    PresentScreen();
    XSync(display_, False);
    ASSERT_GT(XQLength(display_), 0) << "the completion was not read in";
    received.clear();
    SendKey(XK_a, true);
    EXPECT_TRUE(TakeInFrameEvents());
    EXPECT_EQ(received, std::vector<uint8_t>{0x1E});
}

TEST_F(X11FrameEvents, AnEventInSdlsQueueHasThePumpRun) {
    ASSERT_TRUE(Quiet());
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.state = SDL_PRESSED;
    event.key.keysym.scancode = SDL_SCANCODE_B;
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
    received.clear();
    EXPECT_TRUE(TakeInFrameEvents());
    EXPECT_EQ(received, std::vector<uint8_t>{0x30});
}

TEST_F(X11FrameEvents, AnOpenGamepadHasThePumpRunEveryFrame) {
    SDL_Joystick* pad = PlugVirtualPad();
    ASSERT_NE(pad, nullptr);
    pads_.push_back(pad);
    // The pad is heard of at the next pump, within the stretch.
    int frames = 0;
    while (Quiet()) {
        ASSERT_LE(++frames, kQuietFrames);
    }
    for (int i = 0; i < 2 * kQuietFrames; ++i) {
        EXPECT_FALSE(Quiet()) << "frame " << i << " with a pad open";
    }
}

}  // namespace
