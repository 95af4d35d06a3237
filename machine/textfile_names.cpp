// What the POSIX and the Windows text files share: the temporary names of a save,
// "NAME.XXXXXXXX.tmp", and their draw; which entries the sweep before a save takes for
// the leftovers of an earlier one; the read of a file whole, up to its bound.

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "machine/host.h"
#include "machine/textfile_errors.h"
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

uint64_t DrawNumber() {
    static uint64_t count = 0;
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const auto steady = std::chrono::steady_clock::now().time_since_epoch();
    uint64_t z =
        static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()) +
        static_cast<uint64_t>(steady.count()) + (ProcessNumber() << 40) +
        (++count) * 0x9E3779B97F4A7C15u;
    // splitmix64's finish: every bit of the input reaches every letter of the name.
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
    return z ^ (z >> 31);
}

std::string ReadWhole(std::string_view name,
                      const std::function<std::ptrdiff_t(char* buffer, size_t size)>& readSome) {
    std::string contents;
    char buffer[4096];
    while (contents.size() < kMaxTextFileBytes) {
        const std::ptrdiff_t got = readSome(buffer, sizeof buffer);
        if (got == 0) {
            break;
        }
        if (got < 0) {
            CannotRead(name, static_cast<int>(-got));
        }
        contents.append(buffer, static_cast<size_t>(got));
    }
    if (contents.size() > kMaxTextFileBytes) {
        contents.resize(kMaxTextFileBytes);
    }
    return contents;
}

bool IsLeftover(std::string_view name, const FolderEntry& entry) {
    constexpr int64_t kLeftoverSeconds = 60;
    return IsTemporaryName(name, entry.name) && entry.plainFileOfOurs &&
           entry.ageSeconds > kLeftoverSeconds;
}
