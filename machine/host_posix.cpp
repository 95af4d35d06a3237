// The POSIX bodies of host.h: clock_nanosleep on the monotonic clock (libstdc++'s steady
// clock), localtime_r and gmtime_r, lstat, getpid, streams that are bytes already, the
// launcher's directory, the XDG data folder and the terminal's standard output.

#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "machine/host.h"

void SleepUntil(std::chrono::steady_clock::time_point wake) {
    const auto ns =
        std::chrono::duration_cast<std::chrono::nanoseconds>(wake.time_since_epoch()).count();
    const timespec when{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &when, nullptr) == EINTR) {
    }
}

std::tm LocalTime(std::time_t seconds) {
    std::tm local{};
    localtime_r(&seconds, &local);
    return local;
}

std::tm UtcTime(std::time_t seconds) {
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    return utc;
}

bool LinkStatus(const char* name, struct stat& status) {
    return lstat(name, &status) == 0;
}

uint64_t ProcessNumber() {
    return static_cast<uint64_t>(getpid());
}

void UseBinaryStandardStreams() {}

void EnterPlayerDirectory() {}

std::string ScreenshotFolder() {
    const char* data = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    std::string base = ".";
    if (data != nullptr && data[0] != '\0') {
        base = data;
    } else if (home != nullptr && home[0] != '\0') {
        base = std::string(home) + "/.local/share";
    }
    return base + "/zader/screenshots";
}

void UseParentConsole() {}

void ShowAnswer(const std::string& text) {
    std::fputs(text.c_str(), stdout);
}
