// What the program is doing: the title, play, the game-over display or the help
// screen. The game sets it as it enters each; the headless runner reports it.
#pragma once

enum class Phase { Title, Play, GameOver, Help };

// Called by the title, the two loops (again after the help screen returns) and the
// help screen as each begins.
void SetPhase(Phase phase);

// The phase last set; Title at power-on.
Phase CurrentPhase();
