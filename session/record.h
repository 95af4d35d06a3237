// zader --record FILE writes the whole session, from start-up to exit, as a zader-sim
// script: the keyboard's bytes as `down` and `up` at the exact frame end or wait poll
// (`frames`, `polls`) where the game took them in, the time of day the random
// generator was seeded from, the CRC-32 of the two data files as they were at
// start-up, and at the end the window's own dump of the whole record ("# final ...").
// zader-sim (or zader --replay) plays it back to the same state, frame for frame.
//
// zader --replay FILE plays such a script in the window: the keys come from the
// file; of the keyboard only Escape held for a second (or closing the window) ends
// it. Its JSON lines go to standard output, as zader-sim's do.
//
// Both install themselves as the machine's driver (machine/driver.h), so the backend
// needs to know nothing of them.
#pragma once

#include <string>

// Before the program starts; false with a message naming the file or its line.
bool StartRecording(const std::string& path, std::string& error);
bool StartReplay(const std::string& path, std::string& error);

// The program has ended with `code` (or the replay with status `code`): the record is
// written, with the final dump; a replay prints its end line.
void EndSession(int code, bool replayStopped);
