// The program: start-up, then games one after another (new game, play loop,
// game-over loop) until Escape in the game-over loop, then shutdown.

#include "shell/zader.h"

#include "base/frame_clock.h"
#include "base/game_state.h"
#include "graphics/graph.h"
#include "graphics/ship_model.h"
#include "input/keyboard.h"
#include "platform/controls.h"
#include "platform/phase.h"
#include "platform/runtime.h"
#include "platform/speaker.h"
#include "platform/vga.h"
#include "play/boulders.h"
#include "play/bullets.h"
#include "play/collisions.h"
#include "play/debris.h"
#include "play/hit_tables.h"
#include "play/saucer.h"
#include "play/ship.h"
#include "play/sound.h"
#include "screens/display.h"
#include "screens/help.h"
#include "screens/settings.h"
#include "shell/title.h"

namespace {

void StartUp() {
    LoadHitTables();
    LoadSettings();
    HandControlCodes({game.keyRotateLeft, game.keyRotateRight, game.keyFire, game.keyThrust,
                      game.keyHyperspace, game.keyNextShip, game.keyNewGame});
    for (int i = 1; i <= 7; ++i) {
        game.highScore[i] = 0;  // the high score lives only while the program runs
    }
    InitGraphics();
    SetupPalette();
    ShowTitle();  // before the fast timer: its wait counts ticks of the normal rate
    keyboard.Init();
    game.debrisNext = 0;
    for (int i = 0; i < kDebrisParticles; ++i) {
        game.debrisAge[i] = 20;  // every particle dead
    }
    Randomize();
    SetFastClock();
    game.soundOn = false;
    OpenSpeaker();
    NoSound();
}

void PlayLoop() {
    SetPhase(Phase::Play);
    for (;;) {
        RunPlayFrame();
        WaitForTick();
        if (keyboard.IsDown(kKeyF1)) {
            HelpScreen();
            SetPhase(Phase::Play);
        }
        if (keyboard.IsDown(kKeyEscape)) {
            return;
        }
        if (game.shipsLeft >= 0) {
            continue;
        }
        // The last ship is lost: play on while its explosion runs.
        if (game.shipExplosion == 0) {
            return;
        }
    }
}

// Returns true when the program is to end (Escape), false for a new game.
bool GameOverLoop() {
    SetPhase(Phase::GameOver);
    NoSound();
    for (;;) {
        UpdateHighScore();
        UpdateBoulders();
        UpdateDisplay();
        UpdateSaucer();
        if (game.saucerTimer > 0) {
            CheckSaucerBoulders();
        }
        UpdateBullets();
        UpdateDebris();
        if (keyboard.IsDown(kKeyF1)) {
            HelpScreen();
            SetPhase(Phase::GameOver);
        }
        WaitForTick();
        if (keyboard.IsDown(game.keyNewGame) || keyboard.IsDown(kKeyEscape)) {
            break;
        }
    }
    return keyboard.IsDown(kKeyEscape);
}

// The one way out, after Escape, a run-time error (a failed save among them) or a
// closed window: the previous keyboard handler, the text mode and the BIOS timer rate
// come back. What start-up had not done yet is left alone; the BIOS rate is in force
// anyway until start-up speeds the timer up.
void ShutDown() {
    keyboard.Done();
    GraphClose();
    RestoreClock();
}

}  // namespace

void StartNewGame() {
    ClearDevice();
    NoSound();
    game.soundEffect = 0;
    game.shipSin = 1.0;  // nose up; shipAngle keeps the last game's until the spawn
    game.shipCos = 0.0;
    game.shipVX = 0.0;
    game.shipVY = 0.0;
    game.flameLength = 0.0;
    game.flameDrawn = 0.0;
    game.flameFlicker = 1;
    game.shipExplosion = 0;
    game.hyperTimer = 0;
    for (int i = 1; i <= kBulletSlots; ++i) {
        game.bulletX[i] = 0.0;
        game.bulletY[i] = 0.0;
        game.bulletVX[i] = 0.0;
        game.bulletVY[i] = 0.0;
        game.bulletLive[i] = false;
        game.bulletAge[i] = 0;
    }
    game.playerBullets = 0;
    game.level = 1;
    game.shipsLeft = game.shipsPerGame;
    for (int i = 1; i <= 7; ++i) {
        game.score[i] = 0;
    }
    game.hudDigit = 0;
    game.scoreShown = false;
    game.highShown = false;
    game.boulderCount = -100;  // no slot in use until the first wave
    game.bouldersLeft = 0;     // the first wave starts in the 201st frame
    game.shipAbsent = true;
    game.saucerX = 700;
    game.saucerVX = 1;
    game.saucerY = 99;
    game.saucerVY = 1;
    game.saucerSize = 1;
    game.saucerTimer = -1000;
}

void RunPlayFrame() {
    if (keyboard.IsDown(kKeyC)) {
        game.colorMode = true;
    }
    if (keyboard.IsDown(kKeyB)) {
        game.colorMode = false;
    }
    if (keyboard.IsDown(game.keyHyperspace) && game.shipExplosion == 0 && !game.shipAbsent) {
        SetColor(0);
        DrawShip(game.shipX, game.shipY, game.flameLength);
        game.hyperTimer = 50;
        game.shipAbsent = true;
    }
    UpdateBoulders();
    UpdateShip();
    UpdateSaucer();
    UpdateBullets();
    CheckShipCollision();
    if (game.saucerTimer > 0) {
        CheckSaucerBoulders();
    }
    UpdateDebris();
    UpdateDisplay();
    UpdateSound();
}

void UpdateHighScore() {
    int i = 1;
    while (game.highScore[i] == game.score[i] && i < 7) {
        ++i;
    }
    if (game.score[i] > game.highScore[i]) {
        game.highScore = game.score;
    }
}

int ZaderMain() {
    try {
        StartUp();
        for (;;) {
            StartNewGame();
            PlayLoop();
            if (GameOverLoop()) {
                break;
            }
        }
    } catch (const ProgramExit&) {
        ShutDown();
        throw;  // the backend's entry ends the program with its code
    }
    ShutDown();
    return 0;
}
