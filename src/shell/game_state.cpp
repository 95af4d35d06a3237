// The storage of the game state record and the keyboard monitor.

#include "shell/game_state.h"

#include <cstring>
#include <type_traits>

static_assert(std::is_trivially_copyable_v<GameState>, "the record holds plain data only");

KeyboardMonitor keyboard;
GameState game;

void ClearGameState() {
    std::memset(&game, 0, sizeof game);
}
