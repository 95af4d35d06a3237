// libFuzzer target: any bytes as zaderdata. LoadSettings must return or stop with
// the invalid-number error, and agree with the reference reader on every field.

#include <cstddef>
#include <cstdint>
#include <string>

#include "base/game_state.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/reference_readers.h"
#include "platform/runtime.h"
#include "screens/settings.h"

// Feeds each fuzzer input through the game's settings loader and compares the outcome with a
// second reader given the same bytes. libFuzzer calls the initializer once, before the first
// input, then the test function once per input in the same process. The loader takes no arguments
// and leaves its result in the global `game`, so the input must be written and the state cleared
// before it runs.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::StartInPrivateDirectory();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::WriteInput("zaderdata", data, size);
    ClearGameState();
    int error = 0;
    // RunError reports by throwing ProgramExit, so catching it here turns the stop into a code to
    // compare and lets the fuzzer go on to the next input.
    try {
        LoadSettings();
    } catch (const ProgramExit& exit) {
        error = exit.code;
    }
    const reference::Settings expected =
        reference::ReadSettings(std::string(reinterpret_cast<const char*>(data), size));
    if (error != expected.error) {
        fuzz::Mismatch("error " + std::to_string(error) + ", reference " +
                       std::to_string(expected.error));
    }
    // After an error the fields are not compared, only the code.
    if (error != 0) {
        return 0;
    }
    const uint8_t loaded[8] = {game.keyRotateLeft, game.keyRotateRight, game.keyFire,
                               game.keyThrust,     game.keyHyperspace,  game.keyNextShip,
                               game.keyNewGame,    game.shipsPerGame};
    for (int i = 0; i < 8; ++i) {
        if (loaded[i] != expected.bytes[i]) {
            fuzz::Mismatch("line " + std::to_string(i + 1) + " gives " + std::to_string(loaded[i]) +
                           ", reference " + std::to_string(expected.bytes[i]));
        }
    }
    if (game.colorMode != expected.colorMode) {
        fuzz::Mismatch(std::string("colorMode ") + (game.colorMode ? "true" : "false"));
    }
    return 0;
}
