// Whole numbers as the game's runtime read them from its text files: an optional sign,
// then decimal digits or, where the file's format allows it, `$` and hexadecimal
// digits, within the 32-bit signed range. Each file's reader (play/hit_tables.cpp,
// screens/settings.cpp) finds the words its own way; this is the part they share.
#pragma once

#include <cstdint>
#include <string_view>

enum class NumberForm {
    Decimal,       // Colision.tbl
    DecimalOrHex,  // zaderdata: `$CB` is the same key as 203
};

// nullptr with `value` set; otherwise what is wrong with `word`, for the run-time error
// report: "is not a whole number" or "does not fit in 32 bits".
const char* ParseWholeNumber(std::string_view word, NumberForm form, int32_t& value);
