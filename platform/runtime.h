// The language runtime the game was written against: its random generator and its
// fatal run-time errors.
#pragma once

#include <string>

// Seeds the random generator from the time of day. Called once at start-up.
void Randomize();

// A uniform whole number 0..n-1; 0 when n < 1.
int Random(int n);

// Thrown to end the program with `code`; the program's entry catches it.
struct ProgramExit {
    int code;
};

// Reports "Runtime error <code>: <what>" on standard error, puts the machine back
// (window, keyboard, timer) and ends the program with exit code `code`.
[[noreturn]] void RunError(int code, const std::string& what);
