// The settings file zaderdata: nine lines of whole numbers (the seven control keys in
// file order, the ships per game, the colour mode), read at start-up and written back
// from the help screen's S key. The platform reads and writes the file; this is its
// format.
//
// Sections: reading | writing

#include "screens/settings.h"

#include <cstdio>
#include <string>
#include <string_view>

#include "base/game_state.h"
#include "base/whole_number.h"
#include "platform/textfile.h"

namespace {

constexpr const char* kSettingsFile = "zaderdata";

constexpr int kEndOfFileMark = 26;  // ^Z: DOS editors ended text files with it
constexpr int kEnd = -1;            // what the reader sees at the end or at a ^Z
constexpr int kMaxNumberChars = 32;

// ---------------------------------------------------------------- reading

// Reads whole numbers the way the game's runtime read them from a text file: blanks
// and line ends before a number are passed over, the number ends at the next blank
// or control character, and the rest of its line is thrown away. A ^Z ends the file
// wherever it stands.
//
// Colision.tbl's reader (play/hit_tables.cpp) shares the digits (base/whole_number.h)
// and no more, because the two files never had the same rules: a settings file may
// have been edited by hand under DOS, so it may end in a ^Z, its lines in CR, LF or
// CR LF, and a key may be written in hexadecimal (`$CB`); a number is cut at 32
// characters as the runtime's buffer cut it. The table is decimal, its words of any
// length, and a ^Z or a CR there is one more blank.
class SettingsReader {
public:
    explicit SettingsReader(std::string_view text) : text_(text) {}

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
        const char* fault =
            ParseWholeNumber(std::string_view(text, length), NumberForm::DecimalOrHex, value);
        if (fault != nullptr) {
            InvalidNumber(kSettingsFile, line, std::string_view(text, length), fault);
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
    int Peek() const {
        if (at_ == text_.size()) {
            return kEnd;
        }
        const int c = static_cast<unsigned char>(text_[at_]);
        return c == kEndOfFileMark ? kEnd : c;  // nothing after the mark is read
    }

    int Advance() {
        const int c = Peek();
        ++at_;
        // A line ends at CR LF, at a lone CR or at a lone LF; this counts them for
        // the error report only.
        if (c == '\r' || (c == '\n' && !afterReturn_)) {
            ++line_;
        }
        afterReturn_ = c == '\r';
        return c;
    }

    std::string_view text_;
    size_t at_ = 0;
    bool afterReturn_ = false;
    int line_ = 1;
};

}  // namespace

void LoadSettings() {
    const std::string contents = ReadTextFile(kSettingsFile);
    SettingsReader reader(contents);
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
    game.colorMode = false;
    if (colour == 1) {
        game.colorMode = true;  // only exactly 1 is colour; 2 or -1 is black and white
    }
}

// ---------------------------------------------------------------- writing

void SaveSettings() {
    // The nine lines as the file holds them: each value in decimal, then CR LF, and no
    // end-of-file mark.
    const unsigned values[9] = {game.keyRotateLeft, game.keyRotateRight, game.keyFire,
                                game.keyThrust,     game.keyHyperspace,  game.keyNextShip,
                                game.keyNewGame,    game.shipsPerGame,   game.colorMode ? 1u : 0u};
    char text[64];
    int length = 0;
    for (unsigned value : values) {
        length += std::snprintf(text + length, sizeof text - static_cast<size_t>(length), "%u\r\n",
                                value);
    }
    WriteTextFile(kSettingsFile, std::string_view(text, static_cast<size_t>(length)));
}
