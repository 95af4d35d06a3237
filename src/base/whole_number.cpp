// The digits of a whole number read from a text file (see whole_number.h).

#include "base/whole_number.h"

const char* ParseWholeNumber(std::string_view word, NumberForm form, int32_t& value) {
    size_t at = 0;
    bool negative = false;
    if (at < word.size() && (word[at] == '+' || word[at] == '-')) {
        negative = word[at] == '-';
        ++at;
    }
    int base = 10;
    if (form == NumberForm::DecimalOrHex && at < word.size() && word[at] == '$') {
        base = 16;
        ++at;
    }
    if (at == word.size()) {
        return "is not a whole number";
    }
    // The magnitude may reach 2^31 only for a negative number; the digits after an
    // overflow are still checked, so that "99999999999x" is reported as not a number.
    const int64_t limit = negative ? int64_t{INT32_MAX} + 1 : int64_t{INT32_MAX};
    int64_t magnitude = 0;
    bool tooLarge = false;
    for (; at < word.size(); ++at) {
        const char c = word[at];
        int digit = 0;
        if (c >= '0' && c <= '9') {
            digit = c - '0';
        } else if (base == 16 && c >= 'a' && c <= 'f') {
            digit = c - 'a' + 10;
        } else if (base == 16 && c >= 'A' && c <= 'F') {
            digit = c - 'A' + 10;
        } else {
            return "is not a whole number";
        }
        if (!tooLarge) {
            magnitude = magnitude * base + digit;
            tooLarge = magnitude > limit;
        }
    }
    if (tooLarge) {
        return "does not fit in 32 bits";
    }
    value = static_cast<int32_t>(negative ? -magnitude : magnitude);
    return nullptr;
}
