// The hit tables as LoadHitTables left them in the game state, in the order of the
// file (left, right of every row, sections in file order), for comparing with the
// reference reader.
#pragma once

#include <cstdint>
#include <vector>

#include "base/game_state.h"

namespace fuzz {

template <int Last>
void AppendRows(const IndexedArray<int16_t, 0, Last>& left,
                const IndexedArray<int16_t, 0, Last>& right, std::vector<int16_t>& out) {
    for (int r = 0; r <= Last; ++r) {
        out.push_back(left[r]);
        out.push_back(right[r]);
    }
}

inline std::vector<int16_t> LoadedHitBounds() {
    std::vector<int16_t> bounds;
    AppendRows(game.hitLeft1, game.hitRight1, bounds);
    AppendRows(game.hitLeft2, game.hitRight2, bounds);
    AppendRows(game.hitLeft3, game.hitRight3, bounds);
    AppendRows(game.hitLeftSaucer1, game.hitRightSaucer1, bounds);
    AppendRows(game.hitLeftSaucer2, game.hitRightSaucer2, bounds);
    return bounds;
}

}  // namespace fuzz
