// The outline hit tables: loading Colision.tbl at start-up, and the point tests that
// find the boulder under a point and tell whether a point is inside the saucer.
//
// Each table gives, row by row, the leftmost and rightmost offset from the centre
// that is on or inside the outline; a box test rejects far points before the lookup.

#include "play/hit_tables.h"

#include <cstdlib>
#include <string>
#include <string_view>

#include "base/game_state.h"
#include "base/whole_number.h"
#include "platform/textfile.h"

namespace {

const char* const kTableFile = "Colision.tbl";

constexpr int kEnd = -1;  // what the reader sees at the end of the file

// Reads whole numbers from the text file as the game always has: blanks, tabs and
// line breaks (any character up to code 32) separate them, the end of the file reads
// as 0, and a word that is not a whole number stops the program.
//
// The settings file's reader (screens/settings.cpp) shares the digits
// (base/whole_number.h) but not the rest, because the two files never had the same
// rules: this table is decimal only, a word may be of any length, a line ends at LF
// alone, and a CR or a ^Z is one more blank; zaderdata also takes `$` hexadecimal,
// cuts a word at 32 characters, ends a line at CR, LF or CR LF, and stops reading at
// a ^Z.
class NumberReader {
public:
    explicit NumberReader(std::string_view text) : text_(text) {}

    int16_t ReadNumber() {
        int c = Next();
        while (c != kEnd && c <= 32) {
            c = Next();
        }
        if (c == kEnd) {
            return 0;  // a short file leaves the missing rows 0
        }
        const int wordLine = line_;
        const size_t wordStart = at_ - 1;
        while (c != kEnd && c > 32) {
            c = Next();
        }
        if (c != kEnd) {
            Unread(c);  // the separator may be the line break the line skip looks for
        }
        const std::string_view word = text_.substr(wordStart, at_ - wordStart);
        int32_t value = 0;
        if (const char* fault = ParseWholeNumber(word, NumberForm::Decimal, value)) {
            InvalidNumber(kTableFile, wordLine, word, fault);
        }
        // Read as a long whole number; the table keeps its low 16 bits.
        return static_cast<int16_t>(value);
    }

    // Skips the rest of the current line, whatever it holds.
    void SkipLine() {
        int c = Next();
        while (c != kEnd && c != '\n') {
            c = Next();
        }
    }

private:
    int Next() {
        if (at_ == text_.size()) {
            return kEnd;
        }
        const int c = static_cast<unsigned char>(text_[at_++]);
        if (c == '\n') {
            ++line_;
        }
        return c;
    }

    void Unread(int c) {
        if (c == '\n') {
            --line_;
        }
        --at_;
    }

    std::string_view text_;
    size_t at_ = 0;
    int line_ = 1;
};

template <int Last>
void ReadSection(NumberReader& reader, IndexedArray<int16_t, 0, Last>& left,
                 IndexedArray<int16_t, 0, Last>& right) {
    for (int r = 0; r <= Last; ++r) {
        const int16_t leftBound = reader.ReadNumber();
        const int16_t rightBound = reader.ReadNumber();
        reader.SkipLine();  // anything after the two numbers is ignored
        left[r] = leftBound;
        right[r] = rightBound;
    }
}

// The absolute value taken in full width, so that no 16-bit offset passes a box.
int Magnitude(int16_t value) {
    return std::abs(static_cast<int>(value));
}

}  // namespace

void LoadHitTables() {
    const std::string contents = ReadTextFile(kTableFile);
    // The sections follow one another in the file with nothing between them; a file
    // longer than the five sections is read no further.
    NumberReader reader(contents);
    ReadSection(reader, game.hitLeft1, game.hitRight1);
    ReadSection(reader, game.hitLeft2, game.hitRight2);
    ReadSection(reader, game.hitLeft3, game.hitRight3);
    ReadSection(reader, game.hitLeftSaucer1, game.hitRightSaucer1);
    ReadSection(reader, game.hitLeftSaucer2, game.hitRightSaucer2);
}

int16_t BoulderHitTest(int16_t x, int16_t y) {
    // The lowest slot wins. A boulder is tested at its own centre only, never around
    // the wrapping field.
    for (int i = 1; i <= game.boulderCount; ++i) {
        if (game.boulderSize[i] <= 0) {
            continue;
        }
        const int16_t dx = static_cast<int16_t>(x - game.boulderX[i] / 2);
        const int16_t dy = static_cast<int16_t>(y - game.boulderY[i] / 2);
        const int adx = Magnitude(dx);
        const int ady = Magnitude(dy);
        bool inside = false;
        switch (game.boulderSize[i]) {
            case 1:
                inside = adx < 31 && ady < 36 && game.hitLeft1[dy + 35] <= dx &&
                         dx <= game.hitRight1[dy + 35];
                break;
            case 2:
                inside = adx < 21 && ady < 21 && game.hitLeft2[dy + 20] <= dx &&
                         dx <= game.hitRight2[dy + 20];
                break;
            case 3:
                inside = adx < 11 && ady < 11 && game.hitLeft3[dy + 10] <= dx &&
                         dx <= game.hitRight3[dy + 10];
                break;
            default: break;
        }
        if (inside) {
            return static_cast<int16_t>(i);
        }
    }
    return 0;
}

bool SaucerHitTest(int16_t x, int16_t y) {
    if (game.saucerTimer <= 0) {
        return false;  // no saucer on screen
    }
    const int16_t dx = static_cast<int16_t>(x - game.saucerX);
    const int16_t dy = static_cast<int16_t>(y - game.saucerY);
    const int adx = Magnitude(dx);
    const int ady = Magnitude(dy);
    if (game.saucerSize == 1) {
        return adx < 21 && ady < 11 && game.hitLeftSaucer1[dy + 10] <= dx &&
               dx <= game.hitRightSaucer1[dy + 10];
    }
    if (game.saucerSize == 2) {
        return adx < 15 && ady < 6 && game.hitLeftSaucer2[dy + 5] <= dx &&
               dx <= game.hitRightSaucer2[dy + 5];
    }
    return false;
}
