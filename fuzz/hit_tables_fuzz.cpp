// libFuzzer target: any bytes as Colision.tbl. LoadHitTables must return or stop
// with the invalid-number error, and agree with the reference reader on every bound.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "fuzz/reference_readers.h"
#include "platform/runtime.h"
#include "play/hit_tables.h"
#include "shell/game_state.h"

namespace {

template <int Last>
void Collect(const IndexedArray<int16_t, 0, Last>& left,
             const IndexedArray<int16_t, 0, Last>& right, std::vector<int16_t>& out) {
    for (int r = 0; r <= Last; ++r) {
        out.push_back(left[r]);
        out.push_back(right[r]);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::StartInPrivateDirectory();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::WriteInput("Colision.tbl", data, size);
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
    if (error != 0) {
        return 0;
    }
    std::vector<int16_t> loaded;
    Collect(game.hitLeft1, game.hitRight1, loaded);
    Collect(game.hitLeft2, game.hitRight2, loaded);
    Collect(game.hitLeft3, game.hitRight3, loaded);
    Collect(game.hitLeftSaucer1, game.hitRightSaucer1, loaded);
    Collect(game.hitLeftSaucer2, game.hitRightSaucer2, loaded);
    for (size_t i = 0; i < loaded.size(); ++i) {
        if (loaded[i] != expected.bounds[i]) {
            fuzz::Mismatch("bound " + std::to_string(i) + " (row " + std::to_string(i / 2) +
                           " of the file) is " + std::to_string(loaded[i]) + ", reference " +
                           std::to_string(expected.bounds[i]));
        }
    }
    return 0;
}
