// The help screen: the keys of play, the ships per game as a row of ships (minus and
// plus change it), the redefinition of the seven controls (R) and the save (S).

#include "screens/help.h"

#include "base/frame_clock.h"
#include "base/game_state.h"
#include "graphics/font.h"
#include "graphics/ship_model.h"
#include "input/keyboard.h"
#include "platform/controls.h"
#include "platform/phase.h"
#include "platform/speaker.h"
#include "platform/timer.h"
#include "platform/vga.h"
#include "platform/wait.h"
#include "screens/settings.h"

namespace {

struct HelpText {
    const char* text;
    int16_t x;
    int16_t y;
    int colour;
};

constexpr HelpText kHelpTexts[] = {
    {"zader help screen", 194, 0, 15},
    {"while playing press", 180, 40, 1},
    {"b for black and white", 180, 70, 4},
    {"c for color", 180, 100, 4},
    {"s to toggle sound", 180, 130, 4},
    {"plus or minus to change ships per game", 54, 260, 2},
    {"press r to redefine ship controls", 96, 290, 7},
    {"s to save settings", 180, 320, 7},
    {"   escape to exit help screen", 96, 455, 6},  // the blanks put the e at x 138
};

constexpr int kShipRowLength = 8;

// The first shipsPerGame ships of the row in white, the rest in black, which
// erases the ships of a larger count drawn before.
void DrawShipRow() {
    const double savedSin = game.shipSin;
    const double savedCos = game.shipCos;
    game.shipSin = 1.0;  // nose up, whatever the heading in play
    game.shipCos = 0.0;
    for (int i = 1; i <= kShipRowLength; ++i) {
        SetColor(i > game.shipsPerGame ? 0 : 15);
        DrawShip(180 + 30 * i, 210.0, 0.0);
    }
    game.shipSin = savedSin;
    game.shipCos = savedCos;
}

// S: the settings are written while "saving" stands on the screen. The notice is
// timed at the BIOS rate, so the timer goes back to it for the while: one tick before
// the file is written, 90 after it (about 4.9 s).
void SaveWithNotice() {
    RestoreClock();
    SetColor(15);
    DrawText("saving", 264, 380);
    game.lastTick = ReadTickByte();
    while (ReadTickByte() == game.lastTick) {
        WaitHook(WaitReason::Timed);
    }
    SaveSettings();
    // Setting the byte back also sets back the time of day, which nothing corrects.
    WriteTickByte(0);
    while (ReadTickByte() < 90) {
        WaitHook(WaitReason::Timed);
    }
    SetColor(0);
    DrawText("saving", 264, 380);
    SetFastClock();
}

}  // namespace

void HelpScreen() {
    SetPhase(Phase::Help);
    NoSound();
    ClearDevice();
    for (const HelpText& line : kHelpTexts) {
        SetColor(line.colour);
        DrawText(line.text, line.x, line.y);
    }
    uint8_t k;
    do {
        DrawShipRow();
        // Every key is taken after its release, so the F1 that opened the screen
        // only redraws the row, and the Escape that closes it is not seen by the loop.
        k = WaitForKey();
        if (k == kKeyMinus && game.shipsPerGame > 1) {
            --game.shipsPerGame;
        }
        if (k == kKeyEquals) {
            ++game.shipsPerGame;  // 8 bits: 255 + 1 gives 0
        }
        if (k == kKeyR) {
            RedefineKeys();
        }
        if (k == kKeyS) {
            SaveWithNotice();
        }
    } while (k != kKeyEscape);
    ClearDevice();
}

void RedefineKeys() {
    SetColor(4);
    DrawText("choose key to", 130, 380);
    // Asked in this order, which is not the order of the settings file; any key is
    // taken, a fixed one or one already given to another control included.
    game.keyFire = AskForKey("fire");
    game.keyThrust = AskForKey("thrust");
    game.keyRotateLeft = AskForKey("rotate left");
    game.keyRotateRight = AskForKey("rotate right");
    game.keyHyperspace = AskForKey("hyperspace");
    game.keyNextShip = AskForKey("force next ship");
    game.keyNewGame = AskForKey("start new game");
    SetColor(0);
    DrawText("choose key to", 130, 380);
    HandControlCodes({game.keyRotateLeft, game.keyRotateRight, game.keyFire, game.keyThrust,
                      game.keyHyperspace, game.keyNextShip, game.keyNewGame});
}

uint8_t AskForKey(std::string_view prompt) {
    SetColor(15);
    DrawText(prompt, 325, 380);
    const uint8_t k = WaitForKey();
    SetColor(0);
    DrawText(prompt, 325, 380);
    return k;
}
