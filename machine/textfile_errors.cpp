// What every backend's text files say: the wording of the run-time errors of a failed
// open, read or save, and of a value that is not a whole number. Where the files live
// and how a save is made whole or not at all is each backend's (textfile_native.cpp for
// the files of a real disk, web/web_textfile.cpp for the browser's); what a replay holds
// in memory instead is textfile_overlay.cpp's.

#include "machine/textfile_errors.h"

#include <string>

#include "platform/runtime.h"
#include "platform/textfile.h"

namespace {

const char* ErrorName(int number) {
    switch (number) {
        case kErrorFileNotFound: return "file not found";
        case kErrorPathNotFound: return "path not found";
        case kErrorTooManyFiles: return "too many open files";
        case kErrorAccessDenied: return "file access denied";
        case kErrorDiskRead: return "disk read error";
        case kErrorDiskWrite: return "disk write error";
        default: return "invalid numeric format";
    }
}

// "cannot VERB NAME: REASON", then `tail`.
[[noreturn]] void Fail(const char* verb, std::string_view name, int number,
                       std::string_view tail = {}) {
    RunError(number, std::string("cannot ") + verb + " " + std::string(name) + ": " +
                         ErrorName(number) + std::string(tail));
}

}  // namespace

void CannotOpen(std::string_view name, int number) {
    Fail("open", name, number);
}

void CannotRead(std::string_view name, int number) {
    Fail("read", name, number);
}

void CannotWrite(std::string_view name, int number) {
    Fail("write", name, number, "; " + std::string(name) + " is unchanged");
}

std::string PrintableBytes(std::string_view bytes) {
    std::string shown;
    shown.reserve(bytes.size());
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7F) {
            shown += c;
        } else {
            constexpr char kHex[] = "0123456789ABCDEF";
            shown += "\\x";
            shown += kHex[byte >> 4];
            shown += kHex[byte & 0x0F];
        }
    }
    return shown;
}

void InvalidNumber(std::string_view name, int line, std::string_view word,
                   std::string_view problem) {
    constexpr size_t kShownChars = 32;  // a runaway word is shown by its start
    // A byte that is no printable ASCII character (a control character, a byte of
    // binary data or of another encoding) is shown as \xNN, so the report reads the
    // same on every terminal and page.
    std::string shown = PrintableBytes(word.substr(0, kShownChars));
    if (word.size() > kShownChars) {
        shown += "...";
    }
    RunError(kErrorInvalidNumber, "cannot read " + std::string(name) + ", line " +
                                      std::to_string(line) + ": '" + shown + "' " +
                                      std::string(problem));
}
