// The storage of the game state record.

#include "base/game_state.h"

#include <cstring>
#include <limits>
#include <type_traits>

// Zero bytes are a valid record with every field zero: the record is plain data, a
// real of all zero bytes is 0.0, and a global of plain data starts out zero-filled.
static_assert(std::is_trivial_v<GameState> && std::is_standard_layout_v<GameState>,
              "the record holds plain data only");
static_assert(std::numeric_limits<double>::is_iec559, "all-zero bytes are the real 0.0");

GameState game;

void ClearGameState() {
    std::memset(&game, 0, sizeof game);
}
