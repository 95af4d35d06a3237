// The language runtime the game was written against: its random generator and its
// fatal run-time errors.
#pragma once

#include <string>

// Seeds the random generator from the time of day. Called once at start-up.
void Randomize();

// A uniform whole number 0..n-1; 0 when n < 1.
int Random(int n);

// Thrown to end the program with exit code `code` from wherever it is: a run-time
// error, the graphics failure, a closed window. The game's ZaderMain puts the machine
// back (keyboard, window, timer) on its way through; the backend's entry catches it.
struct ProgramExit {
    int code;
};

// Reports "Runtime error <code>: <what>" on standard error and throws ProgramExit with
// `code`; it puts nothing back itself.
[[noreturn]] void RunError(int code, const std::string& what);
