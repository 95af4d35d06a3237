// Screenshots: the framebuffer through the palette, written by the same PNG writer
// as zader-sim's png command.

#include "backends/sdl/screenshot.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "machine/machine.h"
#include "machine/screen_image.h"

namespace {

// Compared directly with the codes in machine.controls, so it must use their numbering, not SDL's.
constexpr uint8_t kF12 = 88;

std::filesystem::path ScreenshotFolder() {
    const char* data = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    std::filesystem::path base;
    // An empty variable counts as unset; taken as a path it would put the folder under the working
    // directory.
    if (data != nullptr && data[0] != '\0') {
        base = data;
    } else if (home != nullptr && home[0] != '\0') {
        base = std::filesystem::path(home) / ".local" / "share";
    } else {
        base = ".";
    }
    return base / "zader" / "screenshots";
}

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
    const std::filesystem::path folder = ScreenshotFolder();
    std::error_code error;
    // With an error code this does not throw: if the folder cannot be made, the write below fails
    // and reports it.
    std::filesystem::create_directories(folder, error);
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    // A four-digit year makes 23 characters and the closing null, 24 of the 32 bytes; a longer
    // format must still fit.
    std::strftime(stamp, sizeof stamp, "zader-%Y-%m-%d-%H%M%S", &local);
    // Two in the same second get a number.
    std::filesystem::path path = folder / (std::string(stamp) + ".png");
    // n is the next number to try: with the plain name and "-2" taken, the loop stops at "-3". A
    // failed check counts as not existing and ends it too.
    for (int n = 2; std::filesystem::exists(path, error) && n < 1000; ++n) {
        path = folder / (std::string(stamp) + "-" + std::to_string(n) + ".png");
    }
    if (!WriteScreenPng(path.string())) {
        std::fprintf(stderr, "zader: cannot write the screenshot %s\n", path.c_str());
        return "";
    }
    std::printf("screenshot: %s\n", path.c_str());
    // Standard output may be a pipe or a file, where the line would otherwise stay in the buffer.
    std::fflush(stdout);
    return path.string();
}
