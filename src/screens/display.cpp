// The top row: high score, score and reserve ships, refreshed one position per
// frame so that the display costs the same small amount every frame.

#include "screens/display.h"

#include "base/game_state.h"
#include "graphics/font.h"
#include "graphics/outlines.h"
#include "platform/vga.h"

namespace {

constexpr int16_t kDigitPitch = 14;   // pixels from one digit or icon to the next
constexpr int16_t kHighScoreX = 220;  // left of position 0 of the high score
constexpr int16_t kScoreX = 480;      // left of position 0 of the score

}  // namespace

void UpdateDisplay() {
    game.hudDigit = game.hudDigit + 1;
    if (game.hudDigit == 8) {
        // A new cycle: leading zeros are skipped again from the first position.
        game.hudDigit = 1;
        game.scoreShown = false;
        game.highShown = false;
    }
    const int16_t i = game.hudDigit;
    if (game.score[i] > 0 || i == 7) {
        game.scoreShown = true;
    }
    if (game.highScore[i] > 0 || i == 7) {
        game.highShown = true;
    }
    if (game.scoreShown) {
        DrawDigit(game.score[i], static_cast<int16_t>(kScoreX + kDigitPitch * i), 0);
    }
    if (game.highShown) {
        DrawDigit(game.highScore[i], static_cast<int16_t>(kHighScoreX + kDigitPitch * i), 0);
    }
    // Icons are never erased here: the ship update removes a reserve ship's icon when
    // that ship comes into play.
    if (game.shipsLeft >= i) {
        SetColor(15);
        DrawShipIcon(static_cast<int16_t>(kDigitPitch * i), 0);
    }
}
