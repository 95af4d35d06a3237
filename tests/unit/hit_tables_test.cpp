// The outline hit tables: the shipped Colision.tbl is the one the drawn outlines make
// and agrees with them pixel for pixel; the point tests' boxes, inclusive bounds and
// slot order; the reading of the file, its short and long forms and its errors.

#include "play/hit_tables.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "graphics/outlines.h"
#include "platform/runtime.h"
#include "tests/unit/test_support.h"
#include "tools/hit_table_maker.h"

namespace fs = std::filesystem;

namespace {

// The numbers hang together: rows is 2 * offset + 1 and boxY is offset + 1, so a table has one row
// for each dy the box lets through. LargeBoulder takes dy -35 to 35, which are rows 0 to 70.
struct ShapeCase {
    const char* name;
    bool saucer;
    // Counted separately for boulders and saucers: size 1 is the large one of either kind, so
    // saucer must be looked at first.
    int16_t size;
    int rows;
    int offset;  // row of a point = dy + offset
    int boxX;    // the box: abs(dx) < boxX, abs(dy) < boxY
    int boxY;
    int firstLine;  // of its section in the file
};

// In file order: firstLine is the sum of the rows before it plus 1, as in 1 + 71 = 72 and 72 + 41
// = 113. The last section ends at 155 + 11 - 1 = 165, the line count used below. A changed row
// count moves each later section.
const ShapeCase kShapes[] = {
    {"LargeBoulder", false, 1, 71, 35, 31, 36, 1},
    {"MediumBoulder", false, 2, 41, 20, 21, 21, 72},
    {"SmallBoulder", false, 3, 21, 10, 11, 11, 113},
    {"LargeSaucer", true, 1, 21, 10, 21, 11, 134},
    {"SmallSaucer", true, 2, 11, 5, 15, 6, 155},
};

// Gives a reference, so the same helper sets a bound before a hit test and reads it after a load.
// The row is not checked; callers keep it within 0 to rows - 1.
int16_t& LeftOf(const ShapeCase& s, int row) {
    if (s.saucer) {
        return s.size == 1 ? game.hitLeftSaucer1[row] : game.hitLeftSaucer2[row];
    }
    return s.size == 1 ? game.hitLeft1[row] : s.size == 2 ? game.hitLeft2[row] : game.hitLeft3[row];
}

int16_t& RightOf(const ShapeCase& s, int row) {
    if (s.saucer) {
        return s.size == 1 ? game.hitRightSaucer1[row] : game.hitRightSaucer2[row];
    }
    return s.size == 1   ? game.hitRight1[row]
           : s.size == 2 ? game.hitRight2[row]
                         : game.hitRight3[row];
}

// Overwrites all five tables, so that a test does not depend on what was loaded earlier. Bounds of
// -100 and 100 are wider than the boxes and leave the decision to the box; 0 and 0 leave one
// column.
void FillTables(int16_t left, int16_t right) {
    for (const ShapeCase& s : kShapes) {
        for (int r = 0; r < s.rows; ++r) {
            LeftOf(s, r) = left;
            RightOf(s, r) = right;
        }
    }
}

constexpr int16_t kCentreX = 320;
constexpr int16_t kCentreY = 240;

// Puts the shape, alone, with its centre at (kCentreX, kCentreY).
void PlaceShape(const ShapeCase& s) {
    if (s.saucer) {
        // A timer above zero puts the saucer in play; with 0 the hit test would refuse every
        // point.
        game.saucerTimer = 1;
        game.saucerSize = s.size;
        game.saucerX = kCentreX;
        game.saucerY = kCentreY;
    } else {
        game.boulderCount = 1;
        game.boulderSize[1] = s.size;
        // Boulder positions are stored doubled and halved again by the hit test, so 640 and 480
        // stand for the centre 320, 240. Saucer positions are plain pixels.
        game.boulderX[1] = 2 * kCentreX;
        game.boulderY[1] = 2 * kCentreY;
    }
}

// Takes the point relative to the centre set by PlaceShape. BoulderHitTest returns a slot number,
// and 1 is the slot PlaceShape fills, so an answer from another slot counts as a miss. The sum
// must fit 16 bits: the largest dx used, 32000, gives 32320.
bool HitAt(const ShapeCase& s, int dx, int dy) {
    const auto x = static_cast<int16_t>(kCentreX + dx);
    const auto y = static_cast<int16_t>(kCentreY + dy);
    return s.saucer ? SaucerHitTest(x, y) : BoulderHitTest(x, y) == 1;
}

const fs::path kShippedTable = fs::path(ZADER_SOURCE_DIR) / "data" / "Colision.tbl";

// A fresh current directory for one test, put back afterwards: the game reads its
// table from the current directory.
class TableDirectory {
public:
    // Binary mode keeps carriage returns and control characters as given. The stream is a
    // temporary, closed at the end of the statement, so a load that follows finds the whole text.
    void Write(const std::string& text) const {
        std::ofstream(dir_.Path() / "Colision.tbl", std::ios::binary) << text;
    }

private:
    WorkDirectory dir_{"hit-tables"};
};

// Loads the table text, expecting the program to stop; returns the exit code and
// what it wrote to standard error.
int LoadExpectingExit(std::string& errorText) {
    ::testing::internal::CaptureStderr();
    // Stays -1 if the load returns normally, which matches none of the expected exit codes, so the
    // caller's check fails.
    int code = -1;
    try {
        LoadHitTables();
    } catch (const ProgramExit& exit) {
        code = exit.code;
    }
    // Placed after the catch so that the capture is ended whether or not the load stopped.
    errorText = ::testing::internal::GetCapturedStderr();
    return code;
}

// 165 lines; line k holds "-k k".
std::string NumberedLines(int lines) {
    std::string text;
    // No two lines share a value, so a row read from the wrong line shows up, and the opposite
    // signs reveal swapped bounds.
    for (int k = 1; k <= lines; ++k) {
        text += std::to_string(-k) + " " + std::to_string(k) + "\n";
    }
    return text;
}

class HitTablesTest : public GameTest {};

// ---------------------------------------------------------------- the shipped table

TEST_F(HitTablesTest, ShippedTableIsTheOneTheOutlinesMake) {
    const std::string made = MakeHitTables();
    ASSERT_TRUE(fs::exists(kShippedTable));
    EXPECT_EQ(ReadFile(kShippedTable), made)
        << "data/Colision.tbl is stale: rebuild it with the hit_tables target";
    std::istringstream lines(made);
    int count = 0;
    for (std::string line; std::getline(lines, line); ++count) {
        std::istringstream fields(line);
        int left = 0;
        int right = 0;
        std::string rest;
        ASSERT_TRUE(fields >> left >> right) << "line " << count + 1;
        // A third word on the line would make this read succeed; failure means the line holds its
        // two numbers and nothing else.
        ASSERT_FALSE(fields >> rest) << "line " << count + 1;
        ASSERT_LE(left, right) << "line " << count + 1;
    }
    // 71 + 41 + 21 + 21 + 11 rows.
    EXPECT_EQ(count, 165);
    EXPECT_TRUE(ScreenIsBlack());
}

class HitTablesShapeTest : public GameTest, public ::testing::WithParamInterface<ShapeCase> {};

// Checks both directions: first each lit pixel of the drawn outline must be a hit, then each table
// row must be hit from its left to its right bound and missed one pixel beyond either end.
TEST_P(HitTablesShapeTest, ShippedTableHoldsEveryDrawnPixelAndNoMore) {
    const ShapeCase s = GetParam();
    {
        TableDirectory dir;
        // LoadHitTables reads from the current directory, so the shipped file is copied there. The
        // tables stay in game after the block has put the old directory back.
        dir.Write(ReadFile(kShippedTable));
        LoadHitTables();
    }
    PlaceShape(s);
    SetColor(15);
    if (s.saucer) {
        DrawSaucer(s.size, kCentreX, kCentreY);
    } else {
        DrawBoulder(s.size, kCentreX, kCentreY);
    }
    int drawn = 0;
    // 40 pixels each way reach past the largest box, 31 by 36, so the whole outline is scanned.
    for (int dy = -40; dy <= 40; ++dy) {
        for (int dx = -40; dx <= 40; ++dx) {
            if (PixelAt(kCentreX + dx, kCentreY + dy) != 0) {
                ++drawn;
                EXPECT_TRUE(HitAt(s, dx, dy)) << "outline pixel " << dx << "," << dy;
            }
        }
    }
    // Without a lit pixel the loop above would have checked nothing and still passed.
    EXPECT_GT(drawn, 0);
    for (int r = 0; r < s.rows; ++r) {
        const int dy = r - s.offset;
        const int left = LeftOf(s, r);
        const int right = RightOf(s, r);
        for (int dx = left; dx <= right; ++dx) {
            EXPECT_TRUE(HitAt(s, dx, dy)) << "row " << r << " dx " << dx;
        }
        EXPECT_FALSE(HitAt(s, left - 1, dy)) << "row " << r;
        EXPECT_FALSE(HitAt(s, right + 1, dy)) << "row " << r;
    }
    for (int dx = -40; dx <= 40; ++dx) {
        // The rows next to the table's ends, -36 and 36 for LargeBoulder. They have no entry, so
        // the box must turn them away before the table is read.
        EXPECT_FALSE(HitAt(s, dx, -s.offset - 1));
        EXPECT_FALSE(HitAt(s, dx, s.rows - s.offset));
    }
}

// ---------------------------------------------------------------- the point tests

TEST_P(HitTablesShapeTest, BoxIsStrictWhateverTheTableHolds) {
    const ShapeCase s = GetParam();
    FillTables(-100, 100);
    PlaceShape(s);
    EXPECT_TRUE(HitAt(s, s.boxX - 1, 0));
    EXPECT_TRUE(HitAt(s, 1 - s.boxX, 0));
    EXPECT_FALSE(HitAt(s, s.boxX, 0));
    EXPECT_FALSE(HitAt(s, -s.boxX, 0));
    EXPECT_TRUE(HitAt(s, 0, s.boxY - 1));
    EXPECT_TRUE(HitAt(s, 0, 1 - s.boxY));
    EXPECT_FALSE(HitAt(s, 0, s.boxY));
    EXPECT_FALSE(HitAt(s, 0, -s.boxY));
    EXPECT_FALSE(HitAt(s, 32000, 0));
}

TEST_P(HitTablesShapeTest, BoundsAreInclusiveAndReadAtTheRowOfThePoint) {
    const ShapeCase s = GetParam();
    FillTables(0, 0);
    // Row 69 with dy 34 for LargeBoulder, row 9 with dy 4 for SmallSaucer.
    const int row = s.rows - 2;  // a row below the centre: dy = row - offset
    // Unequal distances, -4 and 3, tell left from right; both lie inside the narrowest box, so the
    // table alone decides.
    LeftOf(s, row) = -4;
    RightOf(s, row) = 3;
    PlaceShape(s);
    const int dy = row - s.offset;
    EXPECT_TRUE(HitAt(s, -4, dy));
    EXPECT_TRUE(HitAt(s, 3, dy));
    EXPECT_FALSE(HitAt(s, -5, dy));
    EXPECT_FALSE(HitAt(s, 4, dy));
    EXPECT_FALSE(HitAt(s, -4, -dy)) << "the mirrored row holds 0 0";
}

TEST_P(HitTablesShapeTest, ZeroTablesLeaveAVerticalLineThroughTheCentre) {
    const ShapeCase s = GetParam();
    FillTables(0, 0);
    PlaceShape(s);
    // Runs over each dy the box admits, hence each table row once: -5 to 5 for SmallSaucer.
    for (int dy = 1 - s.boxY; dy < s.boxY; ++dy) {
        EXPECT_TRUE(HitAt(s, 0, dy)) << "dy " << dy;
        EXPECT_FALSE(HitAt(s, 1, dy)) << "dy " << dy;
        EXPECT_FALSE(HitAt(s, -1, dy)) << "dy " << dy;
    }
}

INSTANTIATE_TEST_SUITE_P(, HitTablesShapeTest, ::testing::ValuesIn(kShapes),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HitTablesTest, LowestSlotHoldingThePointWins) {
    // The boulders share one centre, 400 / 2 = 200 and 300 / 2 = 150, and the wide tables let each
    // of them hold the point, so the answer shows the order of the search.
    FillTables(-100, 100);
    game.boulderCount = 4;
    for (int i = 1; i <= 4; ++i) {
        game.boulderSize[i] = 3;
        game.boulderX[i] = 400;
        game.boulderY[i] = 300;
    }
    game.boulderSize[1] = 0;  // an emptied slot is skipped
    EXPECT_EQ(BoulderHitTest(200, 150), 2);
    // The centre moves to 460 / 2 = 230, 30 pixels from the point and outside the small boulder's
    // box of 11, so the search goes on to slot 3.
    game.boulderX[2] = 460;
    EXPECT_EQ(BoulderHitTest(200, 150), 3);
    game.boulderSize[2] = 3;
    game.boulderSize[3] = 0;
    game.boulderSize[4] = 0;
    EXPECT_EQ(BoulderHitTest(200, 150), 0) << "slot 2 is 30 pixels off";
    game.boulderSize[5] = 3;
    game.boulderX[5] = 400;
    game.boulderY[5] = 300;
    EXPECT_EQ(BoulderHitTest(200, 150), 0) << "slot 5 is beyond the count";
    game.boulderCount = 5;
    EXPECT_EQ(BoulderHitTest(200, 150), 5);
    game.boulderCount = -100;  // a new game before its first wave: stale slots
    EXPECT_EQ(BoulderHitTest(200, 150), 0);
}

TEST_F(HitTablesTest, BoulderCentreIsItsPositionDivTwoTowardZero) {
    FillTables(0, 0);
    game.boulderCount = 1;
    game.boulderSize[1] = 3;
    // -3 / 2 gives -1 and 7 / 2 gives 3. Rounding down would give -2 for the first, which the
    // checks at x = -2 and x = -1 tell apart.
    game.boulderX[1] = -3;
    game.boulderY[1] = 7;
    EXPECT_EQ(BoulderHitTest(-1, 3), 1);
    // dy is -7 - 3 = -10, the top row of the table; one pixel higher is -11, outside the box.
    EXPECT_EQ(BoulderHitTest(-1, -7), 1);
    EXPECT_EQ(BoulderHitTest(-1, -8), 0) << "the centre row is 3";
    EXPECT_EQ(BoulderHitTest(-2, 3), 0);
    EXPECT_EQ(BoulderHitTest(0, 3), 0);
}

TEST_F(HitTablesTest, SaucerIsHitOnlyWhileInPlay) {
    FillTables(-100, 100);
    game.saucerX = 100;
    game.saucerY = 80;
    game.saucerSize = 1;
    for (int16_t timer : {0, -1, -1000}) {
        game.saucerTimer = timer;
        EXPECT_FALSE(SaucerHitTest(100, 80)) << "saucerTimer " << timer;
    }
    game.saucerTimer = 1;
    EXPECT_TRUE(SaucerHitTest(100, 80));
    // Sizes without a table are a miss, even at the very centre.
    for (int16_t size : {0, 3}) {
        game.saucerSize = size;
        EXPECT_FALSE(SaucerHitTest(100, 80)) << "saucerSize " << size;
    }
}

TEST_F(HitTablesTest, SmallSaucerFourteenToTheSideIsDecidedByTheTable) {
    FillTables(0, 0);
    game.saucerTimer = 1;
    game.saucerSize = 2;
    game.saucerX = 100;
    game.saucerY = 80;
    // Row 5 is dy 0. Column 14 is the last one inside the box of 15, so 114 and 86 are settled by
    // the bounds: -13 misses dx -14, and -14 takes it in.
    game.hitRightSaucer2[5] = 14;
    game.hitLeftSaucer2[5] = -13;
    EXPECT_TRUE(SaucerHitTest(114, 80));
    EXPECT_FALSE(SaucerHitTest(86, 80));
    game.hitLeftSaucer2[5] = -14;
    EXPECT_TRUE(SaucerHitTest(86, 80));
    game.hitRightSaucer2[5] = 20;
    EXPECT_FALSE(SaucerHitTest(115, 80)) << "beyond the box";
}

// ---------------------------------------------------------------- the file

TEST_F(HitTablesTest, SectionsFillTheirTablesInFileOrder) {
    TableDirectory dir;
    dir.Write(NumberedLines(165));
    LoadHitTables();
    for (const ShapeCase& s : kShapes) {
        for (int r = 0; r < s.rows; ++r) {
            ASSERT_EQ(LeftOf(s, r), -(s.firstLine + r)) << s.name << " row " << r;
            ASSERT_EQ(RightOf(s, r), s.firstLine + r) << s.name << " row " << r;
        }
    }
}

TEST_F(HitTablesTest, MissingFileStopsWithRunTimeErrorTwo) {
    TableDirectory dir;
    std::string errorText;
    EXPECT_EQ(LoadExpectingExit(errorText), 2);
    EXPECT_EQ(errorText, "Runtime error 2: cannot open Colision.tbl: file not found\n");
}

TEST_F(HitTablesTest, DirectoryInPlaceOfTheFileIsAccessDenied) {
    TableDirectory dir;
    // The relative name lands in the test's own directory because dir has already changed to it.
    fs::create_directory("Colision.tbl");
    std::string errorText;
    EXPECT_EQ(LoadExpectingExit(errorText), 5);
    EXPECT_EQ(errorText, "Runtime error 5: cannot open Colision.tbl: file access denied\n");
}

struct BadTokenCase {
    const char* text;  // the lines before and including the bad one
    int line;
};

const BadTokenCase kBadTokens[] = {
    {"1 2\n3 4\n5 6\n7 8\n12a 3\n", 5},
    {"1 2\n-3 x\n", 2},
    {"a 2\n", 1},
    {"1 2\n- 4\n", 2},
    {"1 2\n+ 4\n", 2},
    {"1 2\n3 1-2\n", 2},
    {"1 2\n3 --4\n", 2},
    {"1 2\n3.5 4\n", 2},
    {"1 2\n3 4\n\n\n\n7b\n", 6},  // found by the line skip's blank lines
    {"1\n\n2x 5\n", 3},           // the right bound looked for on later lines
    {"1 2\n3 99999999999\n", 2},  // beyond the long range
};

class HitTablesBadTokenTest : public GameTest,
                              public ::testing::WithParamInterface<BadTokenCase> {};

TEST_P(HitTablesBadTokenTest, StopsWithRunTimeError106NamingFileAndLine) {
    const BadTokenCase c = GetParam();
    TableDirectory dir;
    dir.Write(c.text + NumberedLines(165));
    std::string errorText;
    EXPECT_EQ(LoadExpectingExit(errorText), 106);
    EXPECT_EQ(errorText, "Runtime error 106: cannot read Colision.tbl, line " +
                             std::to_string(c.line) + ": invalid numeric format\n");
}

// Named by the bad line, its words joined by '_': "Line5_12a_3".
INSTANTIATE_TEST_SUITE_P(, HitTablesBadTokenTest, ::testing::ValuesIn(kBadTokens),
                         [](const auto& info) {
                             std::string text = info.param.text;
                             // Without the final newline, rfind finds the break before the bad
                             // line. For a one-line text it finds none, and npos + 1 wraps to 0,
                             // which takes the whole text.
                             text.pop_back();
                             std::istringstream words(text.substr(text.rfind('\n') + 1));
                             std::string name = "Line" + std::to_string(info.param.line);
                             for (std::string word; words >> word;) {
                                 // GoogleTest accepts letters, digits and underscores in these
                                 // names, while the words hold signs and dots.
                                 name += "_" + Spelt(word);
                             }
                             return name;
                         });

TEST_F(HitTablesTest, ShortFileLeavesTheMissingRowsZero) {
    // Stale values, so that the zeros found later must come from the load itself.
    FillTables(99, 99);
    TableDirectory dir;
    dir.Write("-1 1\n-2 2\n-3 3\n5");
    LoadHitTables();
    EXPECT_EQ(game.hitLeft1[0], -1);
    EXPECT_EQ(game.hitRight1[2], 3);
    EXPECT_EQ(game.hitLeft1[3], 5);
    EXPECT_EQ(game.hitRight1[3], 0) << "the end of the file reads as 0";
    for (const ShapeCase& s : kShapes) {
        // LargeBoulder's rows 0 to 3 were in the file, so its zeros start at row 4; the other
        // tables start at row 0.
        for (int r = s.saucer || s.size > 1 ? 0 : 4; r < s.rows; ++r) {
            ASSERT_EQ(LeftOf(s, r), 0) << s.name << " row " << r;
            ASSERT_EQ(RightOf(s, r), 0) << s.name << " row " << r;
        }
    }
}

TEST_F(HitTablesTest, EmptyFileIsAllZeroAndNoError) {
    FillTables(99, 99);
    TableDirectory dir;
    dir.Write("");
    LoadHitTables();
    EXPECT_EQ(game.hitLeft1[0], 0);
    EXPECT_EQ(game.hitRightSaucer2[10], 0);
}

TEST_F(HitTablesTest, LongFileIsReadOnlyToLine165) {
    TableDirectory dir;
    // These lines would stop the program with error 106 if they were parsed.
    dir.Write(NumberedLines(165) + "not a number\n1x 2y\n");
    LoadHitTables();
    EXPECT_EQ(game.hitLeftSaucer2[10], -165);
    EXPECT_EQ(game.hitRightSaucer2[10], 165);
}

TEST_F(HitTablesTest, NumbersAreWordsBetweenControlCharactersAndBlanks) {
    TableDirectory dir;
    // Row 0: tabs, a sign and trailing words. Row 1: carriage returns and a control
    // character as separators. Row 2: a lone number takes its right bound from the
    // next line, whose rest is then skipped. Row 3: more than 16 bits keeps the low
    // 16 bits, as the original stored it.
    dir.Write(
        "\t +5 \t-7 junk 1x\n"
        "\x01-12\x1f 0013\r\n"
        "4\n"
        "\r\n"
        "  6 8 9\n"
        "70000 -65537\n"
        "-0 +0\n");
    LoadHitTables();
    EXPECT_EQ(game.hitLeft1[0], 5);
    // A right bound below the left one is stored as it stands; loading does not check their order.
    EXPECT_EQ(game.hitRight1[0], -7);
    EXPECT_EQ(game.hitLeft1[1], -12);
    EXPECT_EQ(game.hitRight1[1], 13);
    EXPECT_EQ(game.hitLeft1[2], 4);
    EXPECT_EQ(game.hitRight1[2], 6);
    // 70000 - 65536 = 4464; in the same way -65537 + 65536 = -1 for the right bound.
    EXPECT_EQ(game.hitLeft1[3], 70000 - 65536);
    EXPECT_EQ(game.hitRight1[3], -1);
    EXPECT_EQ(game.hitLeft1[4], 0);
    EXPECT_EQ(game.hitRight1[4], 0);
}

}  // namespace
