// Bullets and scoring: the player's shots, the flight of all five bullets (four of the
// player's, one of the saucer's), their hits on boulders and the saucer, the score's
// decimal carry and the extra ships it earns.

#include "play/bullets.h"

#include "base/game_defs.h"
#include "base/game_state.h"
#include "input/keyboard.h"
#include "platform/vga.h"
#include "play/boulders.h"
#include "play/collisions.h"
#include "play/hit_tables.h"
#include "play/saucer.h"

namespace {

constexpr int16_t kMaxPlayerBullets = kLastPlayerSlot;
constexpr double kMuzzleDistance = 16.0;  // pixels ahead of the ship's reference point
constexpr double kShotSpeed = 2.5;        // pixels per frame along the heading
constexpr double kFieldRight = 640.0;     // pixels
constexpr double kFieldBottom = 480.0;    // pixels

constexpr int kBoulderPointsDigit = 6;  // boulder points are counted in tens
constexpr int kSaucerPointsDigit = 5;   // saucer points are counted in hundreds

// The five-pixel plus sign of a bullet, in the current colour.
void DrawBulletMark(int16_t px, int16_t py) {
    Line(static_cast<int16_t>(px - 1), py, static_cast<int16_t>(px + 1), py);
    Line(px, static_cast<int16_t>(py - 1), px, static_cast<int16_t>(py + 1));
}

// Tens of points for a large, medium and small boulder.
int BoulderPoints(int16_t size) {
    switch (size) {
        case 1: return 2;
        case 2: return 5;
        case 3: return 9;
        default: return 0;
    }
}

void FireShot() {
    int slot = 1;
    while (slot <= kLastPlayerSlot && game.bulletLive[slot]) {
        ++slot;
    }
    if (slot > kLastPlayerSlot) {
        return;  // cannot happen while playerBullets counts the live player slots
    }
    if (game.soundEffect < kSoundBoulderBroken) {  // the boulder sound and louder play on
        game.soundEffect = kSoundShot;
        game.soundPitch = 10000;
        game.soundTimer = 15;
    }
    game.bulletX[slot] = game.shipX + game.shipCos * kMuzzleDistance;
    game.bulletY[slot] = game.shipY - game.shipSin * kMuzzleDistance;
    game.bulletVX[slot] = game.shipVX + game.shipCos * kShotSpeed;
    game.bulletVY[slot] = game.shipVY - game.shipSin * kShotSpeed;
    game.bulletAge[slot] = 0;
    game.bulletLive[slot] = true;
    game.fireHeld = true;
    game.playerBullets = game.playerBullets + 1;
}

void UpdateSlot(int i) {
    int16_t px = RoundToPixel(game.bulletX[i]);
    int16_t py = RoundToPixel(game.bulletY[i]);
    SetColor(0);
    DrawBulletMark(px, py);

    game.bulletX[i] = game.bulletX[i] + game.bulletVX[i];
    game.bulletY[i] = game.bulletY[i] + game.bulletVY[i];
    // A bullet leaving the field reappears on the opposite edge itself, not shifted by
    // the field's size.
    if (game.bulletX[i] < 0.0) {
        game.bulletX[i] = kFieldRight;
    } else if (game.bulletX[i] > kFieldRight) {
        game.bulletX[i] = 0.0;
    }
    if (game.bulletY[i] < 0.0) {
        game.bulletY[i] = kFieldBottom;
    } else if (game.bulletY[i] > kFieldBottom) {
        game.bulletY[i] = 0.0;
    }

    game.bulletAge[i] = game.bulletAge[i] + 1;
    if (game.bulletAge[i] > kBulletLife) {
        game.bulletLive[i] = false;
        if (i < kSaucerSlot) {
            game.playerBullets = game.playerBullets - 1;
        }
    }

    if (game.bulletLive[i]) {
        px = RoundToPixel(game.bulletX[i]);
        py = RoundToPixel(game.bulletY[i]);
        SetColor(15);
        DrawBulletMark(px, py);
        const int16_t hit = BoulderHitTest(px, py);
        if (hit > 0) {
            if (i < kSaucerSlot) {
                // The points depend on the size before the split makes it smaller.
                AddPoints(kBoulderPointsDigit, BoulderPoints(game.boulderSize[hit]));
            }
            SplitBoulder(hit);
            // The bullet stays drawn for the rest of this frame and may still hit the
            // saucer below; its next update retires it.
            game.bulletAge[i] = kBulletRetireAge;
        }
    }

    // A bullet that has just died of age gets this last test at the place where it
    // was erased.
    if (i < kSaucerSlot && SaucerHitTest(px, py)) {
        DestroySaucer();
        AddPoints(kSaucerPointsDigit, game.saucerSize);
        game.bulletAge[i] = kBulletRetireAge;
    }
}

}  // namespace

void AddPoints(int digit, int points) {
    game.score[digit] = static_cast<uint8_t>(game.score[digit] + points);
    while (game.score[digit] > 9) {
        game.score[digit] = static_cast<uint8_t>(game.score[digit] - 10);
        // Past the millions digit the carry is lost and the score wraps to 0000000.
        if (digit > 1) {
            --digit;
            game.score[digit] = static_cast<uint8_t>(game.score[digit] + 1);
        }
        // One ship for every carry that reaches the ten-thousands digit or beyond, so
        // crossing 100,000 gives two and wrapping past 9,999,999 gives four.
        if (digit <= 3) {
            game.shipsLeft = game.shipsLeft + 1;
        }
    }
}

void UpdateBullets() {
    if (keyboard.IsDown(game.keyFire) && !game.fireHeld && game.playerBullets < kMaxPlayerBullets &&
        !game.shipAbsent && game.shipExplosion == 0) {
        FireShot();
    }
    // Only a release re-arms the key, so holding it fires one shot.
    if (!keyboard.IsDown(game.keyFire)) {
        game.fireHeld = false;
    }

    for (int i = 1; i <= kBulletSlots; ++i) {
        if (game.bulletLive[i]) {
            UpdateSlot(i);
        }
    }

    if (game.bulletLive[kSaucerSlot] && game.shipExplosion == 0 && !game.shipAbsent) {
        CheckSaucerShot();
    }
}
