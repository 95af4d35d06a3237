// Debris: bursts of eight single-pixel particles in a ring of 64 slots, each flying
// one pixel diagonally per frame for 19 drawn frames.

#include "play/debris.h"

#include "base/game_state.h"
#include "platform/vga.h"

namespace {

constexpr int16_t kDebrisLifetime = 20;  // updates; drawn at ages 1..19
constexpr int16_t kBurstSize = 8;

// A particle's direction is not stored: it follows from its slot, odd slots moving
// right and slots with bit 1 set moving down.
int16_t StepX(int slot) {
    return (slot & 1) != 0 ? 1 : -1;
}

int16_t StepY(int slot) {
    return (slot & 2) != 0 ? 1 : -1;
}

}  // namespace

void SpawnDebris(int16_t x, int16_t y) {
    // The next group is taken whether or not its particles are still flying; their
    // last drawn pixels are simply left on the screen.
    const int g = game.debrisNext;
    const int16_t startX[kBurstSize] = {-4, 6, -4, 6, 0, 0, 0, 0};
    const int16_t startY[kBurstSize] = {0, 0, 0, 0, -6, -4, 6, 4};
    for (int k = 0; k < kBurstSize; ++k) {
        game.debrisX[g + k] = static_cast<int16_t>(x + startX[k]);
        game.debrisY[g + k] = static_cast<int16_t>(y + startY[k]);
        game.debrisAge[g + k] = 0;
    }
    game.debrisNext = static_cast<int16_t>((game.debrisNext + kBurstSize) & 63);
}

void UpdateDebris() {
    for (int i = 0; i < kDebrisParticles; ++i) {
        if (game.debrisAge[i] >= kDebrisLifetime) {
            continue;
        }
        // A new particle was never drawn, so this first erase may blank a pixel of
        // whatever lies under its start point until that object redraws.
        SetColor(0);
        PutPixel(game.debrisX[i], game.debrisY[i], 0);
        game.debrisX[i] = static_cast<int16_t>(game.debrisX[i] + StepX(i));
        game.debrisY[i] = static_cast<int16_t>(game.debrisY[i] + StepY(i));
        game.debrisAge[i] = static_cast<int16_t>(game.debrisAge[i] + 1);
        if (game.debrisAge[i] < kDebrisLifetime) {
            SetColor(15);
            PutPixel(game.debrisX[i], game.debrisY[i], 15);
        }
    }
}
