// The window's status for the tests: where the game stands, rewritten as one JSON line
// at every wait poll and frame end into the file ZADER_STATUS_FILE names, so that a test
// driving the window waits on the game's own clock instead of sleeping. Nothing here
// runs unless the variable is set: the backend calls in through the inline hooks of
// sdl_parts.h, which test a flag.

#include <SDL2/SDL.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "backends/sdl/sdl_parts.h"
#include "machine/driver.h"
#include "machine/machine.h"

bool reportingStatus = false;

namespace {

// While a replay runs at full speed the status is written only every so many notes:
// often enough to follow it, seldom enough to leave its speed alone.
constexpr uint64_t kFastNotes = 256;

std::string statusPath;
std::string newPath;  // written in full, then renamed over the status
uint64_t beats = 0;   // the notes so far: wait polls and frame ends
uint64_t keyEvents = 0;
uint64_t gamesEnded = 0;
Phase lastPhase = Phase::Title;

const char* PhaseName(Phase phase) {
    switch (phase) {
        case Phase::Title: return "title";
        case Phase::Play: return "play";
        case Phase::GameOver: return "gameover";
        case Phase::Help: return "help";
    }
    return "?";
}

}  // namespace

void StartStatus() {
    const char* path = std::getenv("ZADER_STATUS_FILE");
    reportingStatus = path != nullptr && path[0] != '\0';
    if (reportingStatus) {
        statusPath = path;
        newPath = statusPath + ".new";
    }
}

void CountKeyEvent() {
    ++keyEvents;
}

void WriteStatus() {
    ++beats;
    // A game ends as play gives way to the game-over display (the help screen between
    // comes back to where it was called from).
    if (machine.phase == Phase::GameOver && lastPhase == Phase::Play) {
        ++gamesEnded;
    }
    lastPhase = machine.phase;
    const MachineDriver& driver = Driver();
    const bool fast = driver.FastForward();
    if (fast && beats % kFastNotes != 0) {
        return;
    }
    int width = 0;
    int height = 0;
    if (SdlWindow() != nullptr) {
        SDL_GetWindowSize(SdlWindow(), &width, &height);
    }
    std::FILE* file = std::fopen(newPath.c_str(), "wb");
    if (file == nullptr) {
        return;
    }
    std::fprintf(file,
                 "{\"beat\":%" PRIu64 ",\"frames\":%" PRIu64 ",\"polls\":%" PRIu64
                 ",\"phase\":\"%s\",\"gamesEnded\":%" PRIu64 ",\"keys\":%" PRIu64
                 ",\"replay\":%s,\"fast\":%s,\"window\":\"%dx%d\"}\n",
                 beats, machine.framesEnded, machine.waitPolls, PhaseName(machine.phase),
                 gamesEnded, keyEvents, driver.PressesKeys() ? "true" : "false",
                 fast ? "true" : "false", width, height);
    if (std::fclose(file) == 0) {
        std::error_code error;
        std::filesystem::rename(newPath, statusPath, error);
    }
}
