// Screenshots: the framebuffer through the palette, written by the same PNG writer
// as zader-sim's png command.

#include "backends/sdl/screenshot.h"

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "machine/host.h"
#include "machine/machine.h"
#include "machine/screen_image.h"

namespace {

// Compared directly with the codes in machine.controls, so it must use their numbering, not SDL's.
constexpr uint8_t kF12 = 88;

}  // namespace

bool F12IsTheWindows() {
    const ControlCodes& c = machine.controls;
    for (uint8_t code :
         {c.rotateLeft, c.rotateRight, c.fire, c.thrust, c.hyperspace, c.nextShip, c.newGame}) {
        if (code == kF12) {
            return false;
        }
    }
    return true;
}

std::string TakeScreenshot() {
    const std::filesystem::path folder = ScreenshotFolder();  // the player's (host.h)
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    const std::time_t now = std::time(nullptr);
    const std::tm local = LocalTime(now);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "zader-%Y-%m-%d-%H%M%S", &local);
    // Two in the same second get a number.
    std::filesystem::path path = folder / (std::string(stamp) + ".png");
    for (int n = 2; std::filesystem::exists(path, error) && n < 1000; ++n) {
        path = folder / (std::string(stamp) + "-" + std::to_string(n) + ".png");
    }
    if (!WriteScreenPng(path.string())) {
        std::fprintf(stderr, "zader: cannot write the screenshot %s\n", path.string().c_str());
        return "";
    }
    std::printf("screenshot: %s\n", path.string().c_str());
    std::fflush(stdout);
    return path.string();
}
