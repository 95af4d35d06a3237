// The settings file zaderdata: nine lines of whole numbers (the seven control keys in
// file order, the ships per game, the colour mode), read at start-up and written back
// from the help screen's S key.
//
// Sections: reading | writing | saving

#include "screens/settings.h"

#include <cerrno>
#include <cstdio>
#include <memory>
#include <string>

#include "graphics/font.h"
#include "input/keyboard.h"
#include "platform/runtime.h"
#include "platform/timer.h"
#include "platform/vga.h"
#include "platform/wait.h"
#include "shell/frame_clock.h"
#include "shell/game_state.h"

namespace {

constexpr const char* kSettingsFile = "zaderdata";
// The new contents go here first and are renamed over zaderdata only when they are
// complete on disk, so a failed save leaves the old settings as they were.
constexpr const char* kSettingsTempFile = "zaderdata.tmp";

// The run-time error numbers of the file operations, as DOS gave them.
constexpr int kErrorFileNotFound = 2;
constexpr int kErrorPathNotFound = 3;
constexpr int kErrorTooManyFiles = 4;
constexpr int kErrorAccessDenied = 5;
constexpr int kErrorDiskRead = 100;
constexpr int kErrorDiskWrite = 101;
constexpr int kErrorInvalidNumber = 106;

constexpr int kEndOfFileMark = 26;  // ^Z: DOS editors ended text files with it
constexpr int kEnd = -1;            // what the reader sees at the end or at a ^Z
constexpr int kMaxNumberChars = 32;

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

// The error number and wording for an errno left by opening, writing or renaming.
int ErrorNumberOf(int error, bool writing) {
    switch (error) {
        case ENOENT: return kErrorFileNotFound;
        case ENOTDIR: return kErrorPathNotFound;
        case EMFILE:
        case ENFILE: return kErrorTooManyFiles;
        case EACCES:
        case EPERM:
        case EISDIR:
        case EROFS:
        case EBUSY:
        case ETXTBSY: return kErrorAccessDenied;
        default: return writing ? kErrorDiskWrite : kErrorDiskRead;
    }
}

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

// ---------------------------------------------------------------- reading

// Reads whole numbers the way the game's runtime read them from a text file: blanks
// and line ends before a number are passed over, the number ends at the next blank
// or control character, and the rest of its line is thrown away. A ^Z ends the file
// wherever it stands.
class SettingsReader {
public:
    explicit SettingsReader(std::FILE* file) : file_(file) {}

    int32_t ReadNumber() {
        while (Peek() != kEnd && Peek() <= 32) {
            Advance();
        }
        char text[kMaxNumberChars + 1];
        int length = 0;
        const int line = line_;
        while (Peek() != kEnd && Peek() > 32 && length < kMaxNumberChars) {
            text[length++] = static_cast<char>(Advance());
        }
        text[length] = '\0';
        if (length == 0) {
            return 0;  // a short file gives 0 for every missing value, without error
        }
        int32_t value = 0;
        const char* fault = ParseNumber(text, length, value);
        if (fault != nullptr) {
            RunError(kErrorInvalidNumber, std::string(kSettingsFile) + " line " +
                                              std::to_string(line) + ": '" + text + "' " + fault);
        }
        return value;
    }

    // Throws away everything up to and including the next line end (CR LF, CR or LF).
    void SkipLine() {
        while (Peek() != kEnd) {
            const int c = Advance();
            if (c == '\n') {
                return;
            }
            if (c == '\r') {
                if (Peek() == '\n') {
                    Advance();
                }
                return;
            }
        }
    }

private:
    // The next character (0..255), or kEnd at the end of the file or at a ^Z.
    int Peek() {
        if (!hasNext_ && !atEnd_) {
            const int c = std::fgetc(file_);
            if (c == EOF) {
                if (std::ferror(file_)) {
                    RunError(kErrorDiskRead, std::string(kSettingsFile) + " line " +
                                                 std::to_string(line_) + ": " +
                                                 ErrorName(kErrorDiskRead));
                }
                atEnd_ = true;
            } else if (c == kEndOfFileMark) {
                atEnd_ = true;  // nothing after the mark is read, by any later call
            } else {
                next_ = c;
                hasNext_ = true;
            }
        }
        return atEnd_ ? kEnd : next_;
    }

    int Advance() {
        const int c = Peek();
        hasNext_ = false;
        // A line ends at CR LF, at a lone CR or at a lone LF; this counts them for
        // the error report only.
        if (c == '\r' || (c == '\n' && !afterReturn_)) {
            ++line_;
        }
        afterReturn_ = c == '\r';
        return c;
    }

    // An optional sign, then decimal digits or $ and hexadecimal digits, fitting in
    // 32 bits signed. Returns nullptr, or what is wrong with the text.
    static const char* ParseNumber(const char* text, int length, int32_t& value) {
        int i = 0;
        bool negative = false;
        if (text[i] == '+' || text[i] == '-') {
            negative = text[i] == '-';
            ++i;
        }
        int base = 10;
        if (i < length && text[i] == '$') {
            base = 16;
            ++i;
        }
        if (i == length) {
            return "is not a whole number";
        }
        const int64_t limit = negative ? 2147483648LL : 2147483647LL;
        int64_t magnitude = 0;
        bool tooLarge = false;
        for (; i < length; ++i) {
            const char c = text[i];
            int digit;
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

    std::FILE* file_;
    int next_ = 0;
    bool hasNext_ = false;
    bool atEnd_ = false;
    bool afterReturn_ = false;
    int line_ = 1;
};

}  // namespace

void LoadSettings() {
    errno = 0;
    FileHandle file(std::fopen(kSettingsFile, "rb"));
    if (!file) {
        const int number = ErrorNumberOf(errno, false);
        RunError(number, std::string(kSettingsFile) + ": " + ErrorName(number));
    }
    SettingsReader reader(file.get());
    // The file's order, which is not the order of the redefinition prompts.
    uint8_t* const bytes[8] = {&game.keyRotateLeft, &game.keyRotateRight, &game.keyFire,
                               &game.keyThrust,     &game.keyHyperspace,  &game.keyNextShip,
                               &game.keyNewGame,    &game.shipsPerGame};
    for (uint8_t* field : bytes) {
        *field = static_cast<uint8_t>(reader.ReadNumber());  // modulo 256: -1 gives 255
        reader.SkipLine();
    }
    const int16_t colour = static_cast<int16_t>(reader.ReadNumber());
    reader.SkipLine();
    if (std::fclose(file.release()) != 0) {
        RunError(kErrorDiskRead, std::string(kSettingsFile) + ": " + ErrorName(kErrorDiskRead));
    }
    game.colorMode = false;
    if (colour == 1) {
        game.colorMode = true;  // only exactly 1 is colour; 2 or -1 is black and white
    }
}

// ---------------------------------------------------------------- writing

namespace {

// The nine lines as the file holds them: each value in decimal, then CR LF, and no
// end-of-file mark. Returns the number of bytes.
int FormatSettings(char (&text)[64]) {
    const unsigned values[9] = {game.keyRotateLeft, game.keyRotateRight, game.keyFire,
                                game.keyThrust,     game.keyHyperspace,  game.keyNextShip,
                                game.keyNewGame,    game.shipsPerGame,   game.colorMode ? 1u : 0u};
    int length = 0;
    for (unsigned value : values) {
        length += std::snprintf(text + length, sizeof text - static_cast<size_t>(length), "%u\r\n",
                                value);
    }
    return length;
}

// A save that failed: the old zaderdata stays, the half-written new one goes, the
// machine is put back as at shutdown, and the program stops with the error.
[[noreturn]] void SaveFailed(int number, const char* file, bool tempCreated) {
    if (tempCreated) {
        std::remove(kSettingsTempFile);
    }
    keyboard.Done();
    GraphClose();
    RestoreClock();
    RunError(number,
             std::string(file) + ": " + ErrorName(number) + "; " + kSettingsFile + " is unchanged");
}

void WriteSettingsFile() {
    char text[64];
    const int length = FormatSettings(text);
    errno = 0;
    std::FILE* file = std::fopen(kSettingsTempFile, "wb");
    if (file == nullptr) {
        SaveFailed(ErrorNumberOf(errno, true), kSettingsTempFile, false);
    }
    errno = 0;
    const bool written =
        std::fwrite(text, 1, static_cast<size_t>(length), file) == static_cast<size_t>(length) &&
        std::fflush(file) == 0;
    const int writeError = errno;
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed) {
        const int number = writeError == 0 ? kErrorDiskWrite : ErrorNumberOf(writeError, true);
        SaveFailed(number, kSettingsTempFile, true);
    }
    errno = 0;
    if (std::rename(kSettingsTempFile, kSettingsFile) != 0) {
        SaveFailed(ErrorNumberOf(errno, true), kSettingsFile, true);
    }
}

}  // namespace

// ---------------------------------------------------------------- saving

void SaveSettings() {
    // The notice is held by the BIOS rate, so the timer goes back to it for the save.
    RestoreClock();
    SetColor(15);
    DrawText("saving", 264, 380);
    game.lastTick = ReadTickByte();
    while (ReadTickByte() == game.lastTick) {
        WaitHook(WaitReason::Timed);
    }
    WriteSettingsFile();
    // 90 ticks of 18.2 per second: about 4.9 s with the notice on the screen. Setting
    // the byte back also sets back the time of day, which nothing corrects.
    WriteTickByte(0);
    while (ReadTickByte() < 90) {
        WaitHook(WaitReason::Timed);
    }
    SetColor(0);
    DrawText("saving", 264, 380);
    SetFastClock();
}
