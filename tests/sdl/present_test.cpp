// The SDL present path, on the dummy video driver: after every frame end the
// window's surface holds the framebuffer through the DAC palette, scaled into the
// largest 4:3 area with black bars, however the picture, the palette and the
// window's size change.

#include <gtest/gtest.h>

#include <string>

#include "platform/ports.h"
#include "platform/wait.h"
#include "tests/sdl/sdl_window_fixture.h"
#include "tests/sdl/stroke_frames.h"

namespace {

class SdlPresentTest : public SdlWindowTest {
protected:
    static SDL_Surface* Surface() { return SDL_GetWindowSurface(SdlWindow()); }

    // The whole surface: the picture at `place` through the palette, black around it.
    static void ExpectWindowShowsTheFrame(const Place& place, const std::string& when) {
        SDL_Surface* surface = Surface();
        ASSERT_NE(surface, nullptr);
        ASSERT_EQ(surface->format->BytesPerPixel, 4) << "the dummy driver's surfaces are 32-bit";
        Uint32 colour[16];
        for (int i = 0; i < 16; ++i) {
            const uint32_t rgb = PaletteRgb(static_cast<uint8_t>(i));
            colour[i] = SDL_MapRGB(surface->format, static_cast<Uint8>(rgb >> 16),
                                   static_cast<Uint8>(rgb >> 8), static_cast<Uint8>(rgb));
        }
        const Uint32 black = SDL_MapRGB(surface->format, 0, 0, 0);
        int wrong = 0;
        for (int y = 0; y < surface->h; ++y) {
            const auto* row = reinterpret_cast<const Uint32*>(
                static_cast<const uint8_t*>(surface->pixels) + y * surface->pitch);
            for (int x = 0; x < surface->w; ++x) {
                Uint32 expected = black;
                if (x >= place.x && x < place.x + place.w && y >= place.y &&
                    y < place.y + place.h) {
                    const int sx = (x - place.x) * kScreenWidth / place.w;
                    const int sy = (y - place.y) * kScreenHeight / place.h;
                    expected = colour[machine.pixels[sy][sx] & 15];
                }
                if (row[x] != expected && ++wrong <= 3) {
                    ADD_FAILURE() << when << ": window pixel (" << x << ", " << y << ") is 0x"
                                  << std::hex << row[x] << ", expected 0x" << expected;
                }
            }
        }
        EXPECT_EQ(wrong, 0) << when << ": pixels wrong in a " << surface->w << " x " << surface->h
                            << " window";
    }

    void DrawFrame(int frame) { strokes_.Draw(frame); }

    // Changes the window's size as the user's dragging would, and scribbles over the
    // new surface, so that only a present that rewrites all of it passes.
    static void Resize(int width, int height) {
        SDL_SetWindowSize(SdlWindow(), width, height);
        SDL_Surface* surface = Surface();
        ASSERT_NE(surface, nullptr);
        ASSERT_EQ(surface->w, width);
        ASSERT_EQ(surface->h, height);
        SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 200, 30, 140));
    }

    StrokeFrames strokes_{611};
};

TEST_F(SdlPresentTest, FirstFrameShowsTheWholePicture) {
    SetColor(15);
    Line(0, 0, 639, 479);
    PutPixel(639, 0, 9);
    FrameEnd();
    ExpectWindowShowsTheFrame({0, 0, 640, 480}, "first frame");
}

TEST_F(SdlPresentTest, ManyFramesOfChangedTilesAndColoursKeepTheWindowEqual) {
    for (int frame = 1; frame <= 150; ++frame) {
        DrawFrame(frame);
        ExpectWindowShowsTheFrame({0, 0, 640, 480}, "frame " + std::to_string(frame));
        if (HasFailure()) {
            return;
        }
    }
}

TEST_F(SdlPresentTest, NewColoursChangeEveryPixelOfThatColour) {
    SetColor(3);
    for (int y = 0; y < kScreenHeight; y += 3) {
        Line(0, static_cast<int16_t>(y), 639, static_cast<int16_t>(y));
    }
    FrameEnd();
    ExpectWindowShowsTheFrame({0, 0, 640, 480}, "before the new colours");
    PortOut(0x3C8, 3);  // colour 3 becomes orange, colour 0 dark blue
    PortOut(0x3C9, 63);
    PortOut(0x3C9, 32);
    PortOut(0x3C9, 0);
    PortOut(0x3C9, 0);  // colour 4 (unused here) as well: the index runs on
    PortOut(0x3C8, 0);
    PortOut(0x3C9, 0);
    PortOut(0x3C9, 0);
    PortOut(0x3C9, 20);
    FrameEnd();
    ExpectWindowShowsTheFrame({0, 0, 640, 480}, "after the new colours");
}

class SdlResizeTest : public SdlPresentTest, public ::testing::WithParamInterface<ResizeCase> {};

TEST_P(SdlResizeTest, ResizedWindowShowsTheScaledPictureWithBlackBars) {
    const ResizeCase& c = GetParam();
    for (int frame = 1; frame <= 20; ++frame) {
        DrawFrame(frame);
    }
    Resize(c.width, c.height);
    FrameEnd();  // the window's size event alone brings the present
    ExpectWindowShowsTheFrame(c.place, "after the resize");
    for (int frame = 21; frame <= 60; ++frame) {
        DrawFrame(frame);
    }
    ExpectWindowShowsTheFrame(c.place, "40 frames after the resize");
    Resize(kScreenWidth, kScreenHeight);
    FrameEnd();
    ExpectWindowShowsTheFrame({0, 0, 640, 480}, "back at 640 x 480");
}

INSTANTIATE_TEST_SUITE_P(, SdlResizeTest, ::testing::ValuesIn(kResizes),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
