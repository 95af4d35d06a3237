// The picture of the real SDL backend on an X display (Xvfb, with ZADER_X11_TESTS set;
// skipped elsewhere), sent tile by tile from the backend's own shared memory: after
// every frame end the window, as the server has it, holds the framebuffer through the
// DAC palette, scaled into the largest 4:3 area with black bars, however the picture,
// the palette and the window's size change.

#include "backends/sdl/x11_present.h"

#include <gtest/gtest.h>

#include <string>

#include "backends/sdl/sdl_parts.h"  // SDL, as the backend sees it
#include "machine/machine.h"
#include "platform/ports.h"
#include "platform/vga.h"
#include "platform/wait.h"
#include "tests/sdl/stroke_frames.h"

// Xlib's macros (None, Bool, Status) last, after every header that uses those names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "tests/sdl/x11_window_fixture.h"

namespace {

class X11Present : public X11WindowTest {
protected:
    void SetUp() override {
        X11WindowTest::SetUp();
        if (!HasWindow()) {
            return;
        }
        // The whole window on the screen, where the server keeps all of it.
        SDL_SetWindowPosition(SdlWindow(), 0, 0);
        Resize(kScreenWidth, kScreenHeight);
    }

    // The window as the server has it: the picture at `place` through the palette,
    // black around it.
    void ExpectWindowShowsTheFrame(const Place& place, const std::string& when) {
        XSync(display_, False);
        XWindowAttributes attributes;
        ASSERT_NE(XGetWindowAttributes(display_, window_, &attributes), 0);
        XImage* image = XGetImage(display_, window_, 0, 0, static_cast<unsigned>(attributes.width),
                                  static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
        ASSERT_NE(image, nullptr);
        unsigned long colour[16];
        for (int i = 0; i < 16; ++i) {
            const uint32_t rgb = PaletteRgb(static_cast<uint8_t>(i));
            colour[i] = X11PixelOf(static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8),
                                   static_cast<uint8_t>(rgb));
        }
        const unsigned long black = X11PixelOf(0, 0, 0);
        int wrong = 0;
        for (int y = 0; y < attributes.height; ++y) {
            for (int x = 0; x < attributes.width; ++x) {
                unsigned long expected = black;
                if (x >= place.x && x < place.x + place.w && y >= place.y &&
                    y < place.y + place.h) {
                    const int sx = (x - place.x) * kScreenWidth / place.w;
                    const int sy = (y - place.y) * kScreenHeight / place.h;
                    expected = colour[machine.pixels[sy][sx] & 15];
                }
                const unsigned long shown = XGetPixel(image, x, y) & 0xFFFFFF;
                if (shown != (expected & 0xFFFFFF) && ++wrong <= 3) {
                    ADD_FAILURE() << when << ": window pixel (" << x << ", " << y << ") is 0x"
                                  << std::hex << shown << ", expected 0x" << expected;
                }
            }
        }
        XDestroyImage(image);
        EXPECT_EQ(wrong, 0) << when << ": pixels wrong in a " << attributes.width << " x "
                            << attributes.height << " window";
    }

    void DrawFrame(int frame) { strokes_.Draw(frame); }

    // Changes the window's size as the user's dragging would, once the server has it,
    // and scribbles over all of it, so that only a present that rewrites the whole
    // window (bars and all) passes.
    void Resize(int width, int height) {
        SDL_SetWindowSize(SdlWindow(), width, height);
        XSync(display_, False);
        for (int tries = 0; tries < 100; ++tries) {
            XWindowAttributes attributes;
            ASSERT_NE(XGetWindowAttributes(display_, window_, &attributes), 0);
            if (attributes.width == width && attributes.height == height) {
                GC gc = XCreateGC(display_, window_, 0, nullptr);
                XSetForeground(display_, gc, X11PixelOf(200, 30, 140));
                XFillRectangle(display_, window_, gc, 0, 0, static_cast<unsigned>(width),
                               static_cast<unsigned>(height));
                XFreeGC(display_, gc);
                XSync(display_, False);
                return;
            }
            SDL_Delay(10);
        }
        FAIL() << "the window did not become " << width << " x " << height;
    }

    StrokeFrames strokes_{1231};
};

TEST_F(X11Present, ManyFramesOfChangedTilesAndColoursKeepTheWindowEqual) {
    FrameEnd();
    ExpectWindowShowsTheFrame({0, 0, 640, 480}, "first frame");
    for (int frame = 1; frame <= 120; ++frame) {
        DrawFrame(frame);
        ExpectWindowShowsTheFrame({0, 0, 640, 480}, "frame " + std::to_string(frame));
        if (HasFailure()) {
            return;
        }
    }
}

// Another window over ours and gone again: without a compositor the server keeps
// nothing of what lay under it, and the window's expose brings the whole picture back,
// the tiles that did not change as well.
TEST_F(X11Present, AWindowThatLayOverItLeavesNoTrace) {
    for (int frame = 1; frame <= 10; ++frame) {
        DrawFrame(frame);
    }
    Display* other = XOpenDisplay(nullptr);
    ASSERT_NE(other, nullptr);
    const Window cover = XCreateSimpleWindow(other, DefaultRootWindow(other), 100, 50, 300, 200, 0,
                                             0, WhitePixel(other, DefaultScreen(other)));
    XMapRaised(other, cover);
    XSync(other, False);
    XDestroyWindow(other, cover);
    XSync(other, False);
    XCloseDisplay(other);
    FrameEnd();  // the expose comes in at a frame end, and the next present shows it
    FrameEnd();
    ExpectWindowShowsTheFrame({0, 0, 640, 480}, "after the other window");
}

class X11PresentResize : public X11Present, public ::testing::WithParamInterface<ResizeCase> {};

TEST_P(X11PresentResize, ResizedWindowShowsTheScaledPictureWithBlackBars) {
    const ResizeCase& c = GetParam();
    for (int frame = 1; frame <= 20; ++frame) {
        DrawFrame(frame);
    }
    Resize(c.width, c.height);
    FrameEnd();
    ExpectWindowShowsTheFrame(c.place, "after the resize");
    for (int frame = 21; frame <= 50; ++frame) {
        DrawFrame(frame);
    }
    ExpectWindowShowsTheFrame(c.place, "30 frames after the resize");
    Resize(kScreenWidth, kScreenHeight);
    FrameEnd();
    ExpectWindowShowsTheFrame({0, 0, 640, 480}, "back at 640 x 480");
}

INSTANTIATE_TEST_SUITE_P(, X11PresentResize, ::testing::ValuesIn(kResizes),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
