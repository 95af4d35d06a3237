// Second, deliberately plain readers of Colision.tbl and zaderdata, written from the
// file rules alone, whole file in memory. The fuzz targets and the corpus test hold
// the game's loaders against them: same numbers, same error, for any bytes.
#pragma once

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <string>
#include <system_error>
#include <vector>

namespace reference {

constexpr int kInvalidNumericFormat = 106;

// An optional sign, then digits of `base`; true with the value when the whole word is
// that and the value fits in 32 bits signed (the runtime reads a long). The digits are
// read by the standard library, not by a loop of our own like the game's.
inline bool ParseLong(const std::string& word, bool allowHex, int32_t& value) {
    const char* at = word.data();
    const char* const end = word.data() + word.size();
    bool negative = false;
    if (at != end && (*at == '+' || *at == '-')) {
        negative = *at == '-';
        ++at;
    }
    int base = 10;
    if (allowHex && at != end && *at == '$') {
        base = 16;
        ++at;
    }
    // A byte above 127 is no digit; the library's reading would convert it from a
    // negative char, which Clang's sign-change sanitizer stops at.
    if (std::any_of(at, end, [](char c) { return static_cast<unsigned char>(c) > 127; })) {
        return false;
    }
    // An unsigned magnitude: from_chars takes no sign of its own for it, so "+-1" and
    // "$-1" are refused, as are an empty word and "0x" (its digits stop at the x).
    // A byte above 0x7F is no digit in any base. It is refused before from_chars, whose
    // libstdc++ loop turns each char into an unsigned char without a cast, which the
    // sanitizer build's sign-change check would stop at.
    if (std::any_of(at, end, [](char c) { return static_cast<unsigned char>(c) > 0x7F; })) {
        return false;
    }
    uint64_t magnitude = 0;
    const auto [stop, error] = std::from_chars(at, end, magnitude, base);
    if (error != std::errc{} || stop != end) {
        return false;
    }
    const uint64_t limit = negative ? uint64_t{1} << 31 : (uint64_t{1} << 31) - 1;
    if (magnitude > limit) {
        return false;
    }
    value = static_cast<int32_t>(negative ? -static_cast<int64_t>(magnitude)
                                          : static_cast<int64_t>(magnitude));
    return true;
}

// ---------------------------------------------------------------- Colision.tbl

struct HitTables {
    int error = 0;                // 0, or the run-time error the file must give
    std::vector<int16_t> bounds;  // left, right of every row, sections in file order
};

constexpr int kHitTableRows = 71 + 41 + 21 + 21 + 11;

// A number: characters up to code 32 are skipped, then the run above 32 is the
// word; the end of the file before a word reads 0. Two numbers a row, then the
// rest of the line (up to and including its line feed) is skipped.
inline HitTables ReadHitTables(const std::string& bytes) {
    HitTables result;
    size_t at = 0;
    auto number = [&](int16_t& out) {
        while (at < bytes.size() && static_cast<unsigned char>(bytes[at]) <= 32) {
            ++at;
        }
        std::string word;
        while (at < bytes.size() && static_cast<unsigned char>(bytes[at]) > 32) {
            word.push_back(bytes[at++]);
        }
        int32_t value = 0;
        if (!word.empty() && !ParseLong(word, false, value)) {
            return false;
        }
        out = static_cast<int16_t>(value);
        return true;
    };
    for (int row = 0; row < kHitTableRows; ++row) {
        int16_t left = 0;
        int16_t right = 0;
        if (!number(left) || !number(right)) {
            result.error = kInvalidNumericFormat;
            return result;
        }
        while (at < bytes.size() && bytes[at] != '\n') {
            ++at;
        }
        if (at < bytes.size()) {
            ++at;
        }
        result.bounds.push_back(left);
        result.bounds.push_back(right);
    }
    return result;
}

// ---------------------------------------------------------------- zaderdata

struct Settings {
    int error = 0;
    uint8_t bytes[8] = {};  // the seven keys in file order, then the ships per game
    bool colorMode = false;
};

// The file ends at its last byte or at the first ^Z (26), whichever comes first.
// Before a number, codes 0 to 32 are skipped; the number is the run of at most 32
// characters above 32; an empty run is 0. After a number the rest of its line goes,
// the line ending at CR LF, a lone CR or a lone LF.
inline Settings ReadSettings(const std::string& file) {
    const std::string bytes = file.substr(0, file.find('\x1a'));
    Settings result;
    size_t at = 0;
    auto number = [&](int32_t& out) {
        while (at < bytes.size() && static_cast<unsigned char>(bytes[at]) <= 32) {
            ++at;
        }
        std::string word;
        while (at < bytes.size() && static_cast<unsigned char>(bytes[at]) > 32 &&
               word.size() < 32) {
            word.push_back(bytes[at++]);
        }
        out = 0;
        if (!word.empty() && !ParseLong(word, true, out)) {
            return false;
        }
        while (at < bytes.size() && bytes[at] != '\r' && bytes[at] != '\n') {
            ++at;
        }
        if (at < bytes.size() && bytes[at] == '\r') {
            ++at;
            if (at < bytes.size() && bytes[at] == '\n') {
                ++at;
            }
        } else if (at < bytes.size()) {
            ++at;  // a lone line feed
        }
        return true;
    };
    int32_t values[9] = {};
    for (int32_t& value : values) {
        if (!number(value)) {
            result.error = kInvalidNumericFormat;
            return result;
        }
    }
    for (int i = 0; i < 8; ++i) {
        result.bytes[i] = static_cast<uint8_t>(values[i]);
    }
    result.colorMode = static_cast<int16_t>(values[8]) == 1;
    return result;
}

}  // namespace reference
