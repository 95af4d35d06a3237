// The temporary names of a save, shared by the POSIX and the Windows text files:
// "NAME.XXXXXXXX.tmp", and how a leftover one is known again.

#include <cstdint>
#include <string>
#include <string_view>

#include "machine/textfile_native.h"

namespace {

constexpr std::string_view kNameDigits = "0123456789abcdefghijklmnopqrstuvwxyz";
constexpr size_t kNameDrawChars = 8;
constexpr std::string_view kNameEnd = ".tmp";

}  // namespace

std::string TemporaryName(std::string_view name, uint64_t draw) {
    std::string result(name);
    result += '.';
    for (size_t i = 0; i < kNameDrawChars; ++i) {
        result += kNameDigits[draw % kNameDigits.size()];
        draw /= kNameDigits.size();
    }
    result += kNameEnd;
    return result;
}

bool IsTemporaryName(std::string_view name, std::string_view entry) {
    if (entry.size() != name.size() + 1 + kNameDrawChars + kNameEnd.size() ||
        entry.substr(0, name.size()) != name || entry[name.size()] != '.' ||
        entry.substr(entry.size() - kNameEnd.size()) != kNameEnd) {
        return false;
    }
    const std::string_view drawn = entry.substr(name.size() + 1, kNameDrawChars);
    return drawn.find_first_not_of(kNameDigits) == std::string_view::npos;
}
