// The program: start-up, the games one after another, shutdown.
#pragma once

#include <cstdint>

// The whole program; returns 0 after Escape in the game-over display. A run-time
// error, the graphics failure or a closed window (ProgramExit) passes through it after
// the machine has been put back.
int ZaderMain();

// Clears the screen, silences the speaker and sets the fields of a new game.
void StartNewGame();

// Steps 1 to 11 of one frame of play (the colour keys to UpdateSound).
void RunPlayFrame();

// Copies score into highScore when it is larger.
void UpdateHighScore();
