// The name rules and the key's form.
#include "board/players.h"

#include <cctype>

#include "board/sha256.h"

namespace {

// Decodes one UTF-8 character at text[i], advancing i; -1 for a malformed one
// (overlong forms, surrogates and values past U+10FFFF included).
long DecodeCharacter(std::string_view text, size_t& i) {
    const auto lead = static_cast<unsigned char>(text[i++]);
    if (lead < 0x80) {
        return lead;
    }
    int extra = 0;
    long value = 0;
    long least = 0;
    if ((lead & 0xe0) == 0xc0) {
        extra = 1;
        value = lead & 0x1f;
        least = 0x80;
    } else if ((lead & 0xf0) == 0xe0) {
        extra = 2;
        value = lead & 0x0f;
        least = 0x800;
    } else if ((lead & 0xf8) == 0xf0) {
        extra = 3;
        value = lead & 0x07;
        least = 0x10000;
    } else {
        return -1;
    }
    for (int k = 0; k < extra; ++k) {
        if (i >= text.size() || (static_cast<unsigned char>(text[i]) & 0xc0) != 0x80) {
            return -1;
        }
        value = (value << 6) | (static_cast<unsigned char>(text[i++]) & 0x3f);
    }
    if (value < least || value > 0x10ffff || (value >= 0xd800 && value <= 0xdfff)) {
        return -1;
    }
    return value;
}

bool IsControl(long c) {
    return c < 0x20 || (c >= 0x7f && c <= 0x9f);
}

bool IsBidiControl(long c) {
    return c == 0x061c || c == 0x200e || c == 0x200f || (c >= 0x202a && c <= 0x202e) ||
           (c >= 0x2066 && c <= 0x2069);
}

}  // namespace

std::optional<std::string> NameProblem(std::string_view name) {
    size_t count = 0;
    bool visible = false;
    size_t i = 0;
    while (i < name.size()) {
        const long c = DecodeCharacter(name, i);
        if (c < 0) {
            return "a name is UTF-8 text";
        }
        if (IsControl(c)) {
            return "a name holds no control character";
        }
        if (IsBidiControl(c)) {
            return "a name holds no bidirectional control character";
        }
        visible = visible || c != ' ';
        ++count;
    }
    if (count == 0 || !visible) {
        return "a name needs at least one character besides spaces";
    }
    if (count > kNameMaxCharacters) {
        return "a name has at most 24 characters";
    }
    return std::nullopt;
}

std::optional<std::string> ParseBearerKey(std::string_view header) {
    constexpr std::string_view kPrefix = "Bearer ";
    constexpr size_t kKeyDigits = 32;
    if (header.substr(0, kPrefix.size()) != kPrefix ||
        header.size() != kPrefix.size() + kKeyDigits) {
        return std::nullopt;
    }
    std::string key;
    for (const char c : header.substr(kPrefix.size())) {
        if (!std::isxdigit(static_cast<unsigned char>(c))) {
            return std::nullopt;
        }
        key += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return key;
}

std::string KeyHash(const std::string& key) {
    return Sha256Hex(key);
}
