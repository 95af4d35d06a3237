// libFuzzer target: any bytes as Colision.tbl. LoadHitTables must return or stop
// with the invalid-number error, and agree with the reference reader on every bound.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/game_state.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/loaded_tables.h"
#include "fuzz/reference_readers.h"
#include "platform/runtime.h"
#include "play/hit_tables.h"

// Runs once, ahead of the inputs, because the table is later written under a relative name and
// must land in the private directory.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::StartInPrivateDirectory();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::WriteInput("Colision.tbl", data, size);
    // Inputs share one process, so bounds left by the previous one could hide a row the loader did
    // not fill.
    ClearGameState();
    int error = 0;
    try {
        LoadHitTables();
    } catch (const ProgramExit& exit) {
        error = exit.code;
    }
    const reference::HitTables expected =
        reference::ReadHitTables(std::string(reinterpret_cast<const char*>(data), size));
    if (error != expected.error) {
        fuzz::Mismatch("error " + std::to_string(error) + ", reference " +
                       std::to_string(expected.error));
    }
    // After a bad number the reference holds only the rows before it, so indexing its bounds below
    // would run past their end.
    if (error != 0) {
        return 0;
    }
    const std::vector<int16_t> loaded = fuzz::LoadedHitBounds();
    for (size_t i = 0; i < loaded.size(); ++i) {
        if (loaded[i] != expected.bounds[i]) {
            // Even indexes are left bounds, odd ones right, rows counted from 0: bound 142 is the
            // left of row 71, the second section's first.
            fuzz::Mismatch("bound " + std::to_string(i) + " (row " + std::to_string(i / 2) +
                           " of the file) is " + std::to_string(loaded[i]) + ", reference " +
                           std::to_string(expected.bounds[i]));
        }
    }
    return 0;
}
