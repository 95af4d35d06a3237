// The recorder's resident memory over a long session: the game on the headless machine,
// recorded as the window records it (a journal in best/) or as zader-sim --record does
// (a temporary file, the record written at the end), with a key pressed or released
// at every frame end. Prints the process's resident memory after ten key events and
// after EVENTS (default a million), in a directory of its own.
// Usage: zader_recorder_memory window|sim [EVENTS]

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "backends/headless/headless.h"
#include "machine/driver.h"
#include "machine/machine.h"
#include "session/best.h"
#include "session/record.h"
#include "session/runner.h"

namespace {

// VmRSS of this process, in kilobytes.
long ResidentKilobytes() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::strtol(line.c_str() + 6, nullptr, 10);
        }
    }
    return -1;
}

// A player who presses and releases the A key (which the game ignores), one event a
// frame end.
class KeyPresser : public MachineDriver {
public:
    explicit KeyPresser(long events) : events_(events) {}
    void OnFrameEnd() override {
        DeliverKey(30, down_);
        down_ = !down_;
        ++sent_;
        if (sent_ == 10) {
            atTen_ = ResidentKilobytes();
        }
        if (sent_ == events_) {
            std::printf("after 10 key events: %ld kB resident; after %ld: %ld kB (%+ld kB)\n",
                        atTen_, events_, ResidentKilobytes(), ResidentKilobytes() - atTen_);
            std::fflush(stdout);
            std::error_code ignored;
            std::filesystem::remove_all(std::filesystem::current_path(), ignored);
            _exit(0);  // the measure is taken: nothing of the session is needed any more
        }
    }

private:
    long events_;
    long sent_ = 0;
    long atTen_ = 0;
    bool down_ = true;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || (std::strcmp(argv[1], "window") != 0 && std::strcmp(argv[1], "sim") != 0)) {
        std::fputs("usage: zader_recorder_memory window|sim [EVENTS]\n", stderr);
        return 64;
    }
    const bool window = std::strcmp(argv[1], "window") == 0;
    const long events = argc > 2 ? std::strtol(argv[2], nullptr, 10) : 1000000;
    const std::filesystem::path work =
        std::filesystem::temp_directory_path() / ("zader-recorder-" + std::to_string(getpid()));
    std::filesystem::create_directories(work);
    for (const char* file : {"Colision.tbl", "zaderdata"}) {
        std::filesystem::copy_file(std::filesystem::path(ZADER_SOURCE_DIR) / "data" / file,
                                   work / file);
    }
    std::filesystem::current_path(work);
    ResetMachine();
    std::string error;
    if (!(window ? StartRecordingInBest("", error) : StartRecording("session.rec", error))) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    KeyPresser presser(events);
    ResetHeadless(RecordAround(&presser, 4523187), 4523187);
    std::printf("%s: ", window ? "the window's recorder (journal in best/)"
                               : "zader-sim's recorder (--record)");
    RunProgram();
    return 0;
}
