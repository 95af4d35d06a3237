// What every backend's text files say: the wording of the run-time errors of a failed
// open, read or save, and of a value that is not a whole number. Where the files live
// and how a save is made whole or not at all is each backend's (textfile_native.cpp for
// the files of a real disk, web/web_textfile.cpp for the browser's).

#include "platform/textfile.h"

#include <map>
#include <string>

#include "machine/textfile_errors.h"
#include "machine/textfile_overlay.h"
#include "platform/runtime.h"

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

void InvalidNumber(std::string_view name, int line, std::string_view word,
                   std::string_view problem) {
    constexpr size_t kShownChars = 32;  // a runaway word is shown by its start
    // A byte that is no printable ASCII character (a control character, a byte of
    // binary data or of another encoding) is shown as \xNN, so the report reads the
    // same on every terminal and page.
    std::string shown;
    for (const char c : word.substr(0, kShownChars)) {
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
    if (word.size() > kShownChars) {
        shown += "...";
    }
    RunError(kErrorInvalidNumber, "cannot read " + std::string(name) + ", line " +
                                      std::to_string(line) + ": '" + shown + "' " +
                                      std::string(problem));
}

// The files a replay holds in memory (textfile_overlay.h).
namespace {

std::map<std::string, std::string, std::less<>>& Overlay() {
    static std::map<std::string, std::string, std::less<>> files;
    return files;
}

}  // namespace

void OverlayTextFile(std::string_view name, std::string_view contents) {
    Overlay()[std::string(name)] = std::string(contents);
}

void ClearTextFileOverlay() {
    Overlay().clear();
}

bool ReadOverlaid(std::string_view name, std::string& contents) {
    const auto found = Overlay().find(name);
    if (found == Overlay().end()) {
        return false;
    }
    contents = found->second;
    return true;
}

bool WriteOverlaid(std::string_view name, std::string_view contents) {
    const auto found = Overlay().find(name);
    if (found == Overlay().end()) {
        return false;
    }
    found->second = std::string(contents);
    return true;
}

namespace {

std::map<std::string, std::string, std::less<>>& FirstReads() {
    static std::map<std::string, std::string, std::less<>> reads;
    return reads;
}

}  // namespace

void NoteTextFileRead(std::string_view name, std::string_view contents) {
    FirstReads().emplace(std::string(name), std::string(contents));
}

bool FirstTextFileRead(std::string_view name, std::string& contents) {
    const auto found = FirstReads().find(name);
    if (found == FirstReads().end()) {
        return false;
    }
    contents = found->second;
    return true;
}
