// The window's own keys through the real SDL backend (dummy video driver): Alt+Enter
// hides the pointer in full screen and shows it again in the window, and reaches the
// game no more than the screenshot key does; and the built-in icon is the desktop
// entry's, drawn from the same polylines as desktop/zader.svg.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "backends/sdl/icon.h"
#include "backends/sdl/sdl_parts.h"  // SDL, as the backend sees it
#include "base/frame_clock.h"
#include "base/game_state.h"
#include "input/keyboard.h"
#include "machine/machine.h"
#include "platform/vga.h"
#include "platform/wait.h"

namespace {

class Window : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        setenv("XDG_DATA_HOME", ::testing::TempDir().c_str(), 1);
        ResetMachine();
        ClearGameState();
        std::string message;
        ASSERT_EQ(GraphStart(message), 0) << message;
        keyboard.Init();
        SetFastClock();
    }

    void TearDown() override {
        keyboard.Done();
        GraphClose();
    }

    static void Key(SDL_Scancode key, bool down, Uint16 mod) {
        SDL_Event event{};
        event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        event.key.keysym.scancode = key;
        event.key.keysym.mod = mod;
        event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        SDL_PushEvent(&event);
        WaitHook(WaitReason::Key);
    }

    static bool NoKeyDown() {
        for (uint8_t down : keyDown) {
            if (down != 0) {
                return false;
            }
        }
        return true;
    }
};

TEST_F(Window, AltEnterHidesThePointerInFullScreenOnly) {
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
    Key(SDL_SCANCODE_RETURN, true, KMOD_LALT);
    Key(SDL_SCANCODE_RETURN, false, KMOD_LALT);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
    EXPECT_TRUE(NoKeyDown()) << "Alt+Enter reached the game";
    Key(SDL_SCANCODE_RETURN, true, KMOD_LALT);
    Key(SDL_SCANCODE_RETURN, false, KMOD_LALT);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
}

TEST_F(Window, TheScreenshotKeyDoesNotReachTheGame) {
    Key(SDL_SCANCODE_F12, true, KMOD_NONE);
    EXPECT_TRUE(NoKeyDown());
    Key(SDL_SCANCODE_F12, false, KMOD_NONE);
    Key(SDL_SCANCODE_F11, true, KMOD_NONE);  // its neighbour does
    EXPECT_EQ(keyDown[87], 1);
}

// The polylines of the SVG, each with its stroke colour and transform, in order.
std::vector<IconStroke> SvgStrokes(const std::string& svg) {
    std::vector<IconStroke> strokes;
    uint32_t groupRgb = 0;
    double groupX = 0;
    double groupY = 0;
    double groupScale = 1;
    const std::regex tag(R"(<(g|polyline)\b([^>]*)>)");
    const std::regex stroke(R"(stroke="#([0-9a-f]{3}|[0-9a-f]{6})\")");
    const std::regex transform(
        R"(transform="translate\(([-0-9.]+),([-0-9.]+)\) scale\(([-0-9.]+)\)\")");
    const std::regex points(R"(points="([^"]*)\")");
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), tag); it != std::sregex_iterator();
         ++it) {
        const std::string attributes = (*it)[2];
        std::smatch m;
        uint32_t rgb = groupRgb;
        double x = groupX;
        double y = groupY;
        double scale = groupScale;
        if (std::regex_search(attributes, m, stroke)) {
            std::string hex = m[1];
            if (hex.size() == 3) {  // #fff is #ffffff
                hex = {hex[0], hex[0], hex[1], hex[1], hex[2], hex[2]};
            }
            rgb = static_cast<uint32_t>(std::stoul(hex, nullptr, 16));
        }
        if (std::regex_search(attributes, m, transform)) {
            x = std::stod(m[1]);
            y = std::stod(m[2]);
            scale = std::stod(m[3]);
        }
        if ((*it)[1] == "g") {
            groupRgb = rgb;
            groupX = x;
            groupY = y;
            groupScale = scale;
            continue;
        }
        IconStroke line{rgb, x, y, scale, 2, {}};
        if (std::regex_search(attributes, m, points)) {
            std::istringstream in(m[1]);
            double px = 0;
            double py = 0;
            char comma = 0;
            while (in >> px >> comma >> py) {
                line.points.push_back({px, py});
            }
        }
        strokes.push_back(line);
    }
    return strokes;
}

TEST(Icon, IsTheDesktopEntrysIcon) {
    std::ifstream in(std::string(ZADER_SOURCE_DIR) + "/desktop/zader.svg");
    std::stringstream svg;
    svg << in.rdbuf();
    ASSERT_NE(svg.str().find("stroke-width=\"2\""), std::string::npos);
    const std::vector<IconStroke> expected = SvgStrokes(svg.str());
    const std::vector<IconStroke>& built = IconStrokes();
    ASSERT_EQ(built.size(), expected.size());
    for (size_t i = 0; i < built.size(); ++i) {
        EXPECT_EQ(built[i].rgb, expected[i].rgb) << i;
        EXPECT_EQ(built[i].translateX, expected[i].translateX) << i;
        EXPECT_EQ(built[i].translateY, expected[i].translateY) << i;
        EXPECT_EQ(built[i].scale, expected[i].scale) << i;
        EXPECT_EQ(built[i].width, expected[i].width) << i;
        EXPECT_EQ(built[i].points, expected[i].points) << i;
    }
}

TEST(Icon, DrawsItsLinesInTheirColoursOnBlack) {
    const std::vector<uint32_t> pixels = IconPixels();
    ASSERT_EQ(pixels.size(), size_t{kIconSize * kIconSize});
    auto at = [&](double x, double y) {  // a point of the view box, -64..64
        return pixels[static_cast<size_t>(y + 64) * kIconSize + static_cast<size_t>(x + 64)];
    };
    EXPECT_EQ(at(-63, -63), 0xff000000u);           // a corner: black
    EXPECT_EQ(at(22, 18), 0xff000000u);             // inside the ship: black
    EXPECT_EQ(at(22, 18 - 18 * 1.5), 0xffffffffu);  // the ship's nose: white
    // The boulder's line, 1.5 pixels wide, by its top vertex: (0, -35) scaled by 0.75
    // and moved by (-24, -26); its edges are smoothed, so the colour is green, dimmed.
    const uint32_t green = at(-24, -26 - 35 * 0.75);
    EXPECT_GE((green >> 8) & 0xff, 0x80u);
    EXPECT_LT((green >> 16) & 0xff, ((green >> 8) & 0xff) / 2);
    EXPECT_LT(green & 0xff, ((green >> 8) & 0xff) / 2);
}

}  // namespace
