// How a backend's text files report a failure: the run-time error of one of the
// numbers of textfile.h, in the one wording the player sees from every backend. Each
// stops the program (RunError).
#pragma once

#include <string>
#include <string_view>

// "cannot open NAME: REASON": `name` is not there or cannot be opened.
[[noreturn]] void CannotOpen(std::string_view name, int number);

// "cannot read NAME: REASON": `name` opened, but reading it failed.
[[noreturn]] void CannotRead(std::string_view name, int number);

// "cannot write NAME: REASON; NAME is unchanged": a save failed, and `name` holds what
// it held before.
[[noreturn]] void CannotWrite(std::string_view name, int number);

// `bytes` as they can be shown on any terminal or page: each byte outside printable
// ASCII (a control character, a byte of binary data or of another encoding) as \xNN.
// Showing shown bytes again changes nothing.
std::string PrintableBytes(std::string_view bytes);
