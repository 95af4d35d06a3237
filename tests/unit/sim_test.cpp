// zader-sim's own contract: the field table covers the whole game state record, a
// bare dump prints every field and the extra names, raw, pixel and png show the
// screen, the extra names report the machine, a line that cannot be carried out ends
// the run with 64, and a wait that cannot end stops it with 65.
//
// Sections: reading the JSON lines | the field table | dump | the screen |
// the machine | how a run ends

#include <png.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "base/frame_clock.h"
#include "base/game_state.h"
#include "session/fields.h"
#include "tests/unit/sim_support.h"
#include "tests/unit/test_support.h"

namespace fs = std::filesystem;

namespace {

// ---------------------------------------------------------------- reading the JSON lines

// One JSON value of the kinds zader-sim prints.
struct Json {
    enum class Kind { Number, String, Bool, Array, Object };
    Kind kind = Kind::Number;
    double number = 0;
    std::string text;
    bool flag = false;
    std::vector<std::string> keys;  // of an object, in the order printed
    std::vector<Json> items;        // the elements of an array, the values of an object

    bool operator==(const Json&) const = default;

    const Json& operator[](const std::string& key) const {
        for (size_t i = 0; i < keys.size(); ++i) {
            if (keys[i] == key) {
                return items[i];
            }
        }
        throw std::runtime_error("no key " + key);
    }
};

class JsonReader {
public:
    explicit JsonReader(const std::string& text) : text_(text) {}

    // The one value of the whole text.
    Json ReadAll() {
        Json value = Value();
        if (at_ != text_.size()) {
            throw std::runtime_error("text after the value: " + text_);
        }
        return value;
    }

private:
    char Next() {
        if (at_ >= text_.size()) {
            throw std::runtime_error("unexpected end: " + text_);
        }
        return text_[at_++];
    }
    void Expect(char c) {
        if (Next() != c) {
            throw std::runtime_error(std::string("expected ") + c + " at " +
                                     std::to_string(at_ - 1) + ": " + text_);
        }
    }
    std::string String() {
        Expect('"');
        std::string s;
        for (char c = Next(); c != '"'; c = Next()) {
            s += c;  // zader-sim prints no escapes
        }
        return s;
    }
    Json Value() {
        Json v;
        const char c = at_ < text_.size() ? text_[at_] : '\0';
        if (c == '{' || c == '[') {
            v.kind = c == '{' ? Json::Kind::Object : Json::Kind::Array;
            ++at_;
            const char close = c == '{' ? '}' : ']';
            if (at_ < text_.size() && text_[at_] == close) {
                ++at_;
                return v;
            }
            for (;;) {
                if (v.kind == Json::Kind::Object) {
                    v.keys.push_back(String());
                    Expect(':');
                }
                v.items.push_back(Value());
                const char after = Next();
                if (after == close) {
                    return v;
                }
                if (after != ',') {
                    throw std::runtime_error("expected , or " + std::string(1, close) + ": " +
                                             text_);
                }
            }
        }
        if (c == '"') {
            v.kind = Json::Kind::String;
            v.text = String();
            return v;
        }
        if (text_.compare(at_, 4, "true") == 0 || text_.compare(at_, 5, "false") == 0) {
            v.kind = Json::Kind::Bool;
            v.flag = text_[at_] == 't';
            at_ += v.flag ? 4 : 5;
            return v;
        }
        size_t used = 0;
        v.number = std::stod(text_.substr(at_), &used);
        at_ += used;
        return v;
    }

    const std::string& text_;
    size_t at_ = 0;
};

std::vector<Json> JsonLines(const std::string& out) {
    std::vector<Json> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(JsonReader(line).ReadAll());
    }
    return lines;
}

// A work directory with the shipped data files, and runs of scripts in it.
class SimContractTest : public ::testing::Test {
protected:
    SimContractTest() { CopyGameFiles(dir_.Path()); }

    SimRun Run(const std::string& script, const std::string& seed = "1") const {
        WriteFile(dir_.Path() / "test.sim", script);
        return RunSim(dir_.Path(), dir_.Path() / "test.sim", seed);
    }

    // The JSON lines of a run that must end by its quit command.
    std::vector<Json> Lines(const std::string& script) const {
        const SimRun run = Run(script);
        EXPECT_EQ(run.status, 0) << run.err;
        std::vector<Json> lines = JsonLines(run.out);
        EXPECT_FALSE(lines.empty());
        if (!lines.empty()) {
            EXPECT_EQ(lines.back()["end"].text, "quit");
        }
        return lines;
    }

    const fs::path& Dir() const { return dir_.Path(); }

private:
    WorkDirectory dir_{"sim"};
};

// 300 frames bring the first game well into play (the title takes about 4.4 s).
constexpr const char* kIntoPlay = "frames 300\n";

// ---------------------------------------------------------------- the field table

// Converts to any member's type, so that GameState{AnyMember{}, ...} compiles with as
// many of them as the record has members, and no more.
struct AnyMember {
    template <typename T>
    operator T() const;  // never called: used only where nothing is evaluated
};

template <typename Aggregate, typename... Members>
constexpr size_t CountMembers() {
    if constexpr (requires { Aggregate{Members{}..., AnyMember{}}; }) {
        return CountMembers<Aggregate, Members..., AnyMember>();
    } else {
        return sizeof...(Members);
    }
}

// The alignment of an element of each kind, in the order of FieldKind.
constexpr size_t kAlignment[] = {alignof(int16_t), alignof(uint8_t), alignof(bool), alignof(double),
                                 alignof(ScoreDigits)};
static_assert(std::size(kAlignment) == static_cast<size_t>(FieldKind::Score) + 1);

// A field added to GameState and not to the table fails here: the table has one
// entry per member of the record, in declaration order, each over its own bytes,
// with no more between two of them than the next one's alignment can explain.
TEST_F(SimContractTest, FieldTableHasEveryMemberOfTheRecordInOrder) {
    const std::vector<FieldInfo>& fields = AllFields();
    EXPECT_EQ(fields.size(), CountMembers<GameState>());
    const auto* record = reinterpret_cast<const uint8_t*>(&game);
    size_t end = 0;
    for (const FieldInfo& field : fields) {
        SCOPED_TRACE(field.name);
        const size_t offset = static_cast<const uint8_t*>(field.base) - record;
        const size_t bytes = ElementSize(field.kind) * static_cast<size_t>(field.count);
        ASSERT_GE(offset, end) << "overlaps the field before it or is out of order";
        EXPECT_LT(offset - end, kAlignment[static_cast<int>(field.kind)])
            << "bytes left out before it";
        EXPECT_LE(offset + bytes, sizeof(GameState));
        EXPECT_EQ(field.array, field.count > 1 || field.first != 0);
        end = offset + bytes;
    }
    EXPECT_LT(sizeof(GameState) - end, alignof(GameState)) << "bytes left out at the end";
}

// ---------------------------------------------------------------- dump

TEST_F(SimContractTest, BareDumpPrintsEveryFieldInRecordOrderThenTheExtraNames) {
    const std::vector<Json> lines = Lines(std::string(kIntoPlay) + "dump\nquit\n");
    ASSERT_EQ(lines.size(), 2u);
    const Json& dump = lines[0];
    EXPECT_EQ(dump.keys, (std::vector<std::string>{"frame", "ms", "phase", "fields"}));
    EXPECT_EQ(dump["frame"].number, 300);
    EXPECT_EQ(dump["phase"].text, "play");
    const Json& values = dump["fields"];
    std::vector<std::string> expected;
    for (const FieldInfo& field : AllFields()) {
        expected.push_back(field.name);
    }
    for (const char* extra : {"speakerHz", "palette", "pitDivisor", "keyDown"}) {
        expected.push_back(extra);
    }
    ASSERT_EQ(values.keys, expected);
    for (const FieldInfo& field : AllFields()) {
        SCOPED_TRACE(field.name);
        const Json& value = values[field.name];
        if (field.array) {
            ASSERT_EQ(value.kind, Json::Kind::Array);
            EXPECT_EQ(value.items.size(), static_cast<size_t>(field.count));
        } else if (field.kind == FieldKind::Score) {
            ASSERT_EQ(value.kind, Json::Kind::String);
            EXPECT_EQ(value.text.size(), 7u);
        } else {
            EXPECT_EQ(value.kind,
                      field.kind == FieldKind::Bool ? Json::Kind::Bool : Json::Kind::Number);
        }
    }
    EXPECT_EQ(values["palette"].items.size(), 16u);
    EXPECT_EQ(values["keyDown"].items.size(), 256u);
}

TEST_F(SimContractTest, NamedDumpPrintsTheSameValuesInTheOrderAsked) {
    const std::vector<Json> lines =
        Lines(std::string(kIntoPlay) + "dump\ndump keyDown score boulderX shipX level\nquit\n");
    ASSERT_EQ(lines.size(), 3u);
    const Json& all = lines[0]["fields"];
    const Json& named = lines[1]["fields"];
    ASSERT_EQ(named.keys,
              (std::vector<std::string>{"keyDown", "score", "boulderX", "shipX", "level"}));
    for (const std::string& name : named.keys) {
        EXPECT_TRUE(all[name] == named[name]) << name;
    }
}

// ---------------------------------------------------------------- the screen

// A moment with the boulders, the ship and a shot on screen.
const std::string kBusyScreen = std::string(kIntoPlay) + "down 57\nframes 1\nup 57\nframes 3\n";

TEST_F(SimContractTest, RawIsTheScreenRowByRowAsPixelReadsIt) {
    Lines(kBusyScreen + "raw screen.raw\nquit\n");
    const std::string raw = ReadFile(Dir() / "screen.raw");
    ASSERT_EQ(raw.size(), 307200u);
    // The same moment again, asking for every 20th lit pixel and its right neighbour.
    std::vector<std::pair<int, int>> asked;
    int lit = 0;
    for (size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] != 0 && lit++ % 20 == 0) {
            const int x = static_cast<int>(i % 640);
            const int y = static_cast<int>(i / 640);
            asked.push_back({x, y});
            asked.push_back({(x + 1) % 640, y});
        }
    }
    ASSERT_GE(asked.size(), 20u) << "too few pixels lit to tell";
    asked.push_back({0, 0});
    asked.push_back({639, 479});
    std::string script = kBusyScreen;
    for (const auto& [x, y] : asked) {
        script += "pixel " + std::to_string(x) + " " + std::to_string(y) + "\n";
    }
    const std::vector<Json> lines = Lines(script + "quit\n");
    ASSERT_EQ(lines.size(), asked.size() + 1);
    for (size_t i = 0; i < asked.size(); ++i) {
        const auto [x, y] = asked[i];
        SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
        EXPECT_EQ(lines[i]["pixel"].items[0].number, x);
        EXPECT_EQ(lines[i]["pixel"].items[1].number, y);
        EXPECT_EQ(lines[i]["colour"].number, static_cast<uint8_t>(raw[y * 640 + x]));
    }
}

// The indices and palette of an indexed PNG file.
struct IndexedImage {
    png_uint_32 width = 0, height = 0;
    std::vector<uint8_t> indices;
    std::vector<png_color> palette;
};

IndexedImage ReadIndexedPng(const fs::path& path) {
    IndexedImage image;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        ADD_FAILURE() << "cannot open " << path;
        return image;
    }
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        ADD_FAILURE() << path << " is not a readable PNG file";
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(file);
        return IndexedImage{};
    }
    png_init_io(png, file);
    png_read_info(png, info);
    image.width = png_get_image_width(png, info);
    image.height = png_get_image_height(png, info);
    EXPECT_EQ(png_get_color_type(png, info), PNG_COLOR_TYPE_PALETTE);
    EXPECT_EQ(png_get_bit_depth(png, info), 8);
    png_colorp colours = nullptr;
    int count = 0;
    png_get_PLTE(png, info, &colours, &count);
    image.palette.assign(colours, colours + count);
    image.indices.resize(static_cast<size_t>(image.width) * image.height);
    for (png_uint_32 y = 0; y < image.height; ++y) {
        png_read_row(png, image.indices.data() + y * image.width, nullptr);
    }
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    return image;
}

TEST_F(SimContractTest, PngShowsEachIndexInItsPaletteColour) {
    const std::vector<Json> lines =
        Lines(kBusyScreen + "raw screen.raw\npng screen.png\ndump palette\nquit\n");
    ASSERT_EQ(lines.size(), 2u);
    const IndexedImage image = ReadIndexedPng(Dir() / "screen.png");
    EXPECT_EQ(image.width, 640u);
    EXPECT_EQ(image.height, 480u);
    const std::string raw = ReadFile(Dir() / "screen.raw");
    EXPECT_TRUE(image.indices == Screen(raw.begin(), raw.end()));
    const Json& palette = lines[0]["fields"]["palette"];
    ASSERT_EQ(image.palette.size(), 16u);
    for (size_t i = 0; i < 16; ++i) {
        SCOPED_TRACE("colour " + std::to_string(i));
        // A 6-bit level of the colour registers widened to 8 bits: 63 is 255.
        auto widened = [&](size_t c) {
            const int level = static_cast<int>(palette.items[i].items[c].number);
            return (level << 2) | (level >> 4);
        };
        EXPECT_EQ(image.palette[i].red, widened(0));
        EXPECT_EQ(image.palette[i].green, widened(1));
        EXPECT_EQ(image.palette[i].blue, widened(2));
    }
}

// ---------------------------------------------------------------- the machine

TEST_F(SimContractTest, PaletteIsWhatTheGameProgrammedAndPitDivisorTheTimerAsLoaded) {
    const std::vector<Json> lines =
        Lines("ms 100\ndump palette pitDivisor\n" + std::string(kIntoPlay) +
              "dump palette pitDivisor\nquit\n");
    ASSERT_EQ(lines.size(), 3u);
    ResetMachine();
    SetupPalette();
    for (const Json& line : {lines[0], lines[1]}) {
        const Json& palette = line["fields"]["palette"];
        ASSERT_EQ(palette.items.size(), 16u);
        for (int i = 0; i < 16; ++i) {
            for (int c = 0; c < 3; ++c) {
                EXPECT_EQ(palette.items[i].items[c].number, machine.dac[i][c])
                    << "colour " << i << " component " << c;
            }
        }
    }
    EXPECT_EQ(lines[0]["phase"].text, "title");
    EXPECT_EQ(lines[0]["fields"]["pitDivisor"].number, 0) << "the BIOS rate, 65536";
    EXPECT_EQ(lines[1]["fields"]["pitDivisor"].number, 15360) << "the fast clock of the play";
}

TEST_F(SimContractTest, SpeakerHzIsTheToneSoundingNowAndZeroInSilence) {
    // Sound starts off: a shot then is silent. With it on, the shot's sweep sounds
    // one pitch a frame, each the one the game held the frame before.
    const std::vector<Json> lines = Lines(std::string(kIntoPlay) +
                                          "down 57\nframes 1\nup 57\ndump speakerHz\n"
                                          "frames 40\nset soundOn true\ndump speakerHz\n"
                                          "down 57\nframes 1\nup 57\ndump speakerHz soundPitch\n"
                                          "frames 1\ndump speakerHz soundPitch\nframes 14\n"
                                          "dump speakerHz\nquit\n");
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0]["fields"]["speakerHz"].number, 0) << "sound off";
    EXPECT_EQ(lines[1]["fields"]["speakerHz"].number, 0) << "nothing playing";
    EXPECT_EQ(lines[2]["fields"]["speakerHz"].number, 10000) << "the top of the shot's sweep";
    const double held = lines[2]["fields"]["soundPitch"].number;
    EXPECT_EQ(lines[3]["fields"]["speakerHz"].number, std::nearbyint(held));
    EXPECT_LT(lines[3]["fields"]["speakerHz"].number, 10000);
    EXPECT_EQ(lines[4]["fields"]["speakerHz"].number, 0) << "the sweep of 15 tones is over";
}

TEST_F(SimContractTest, KeyDownHoldsTheKeysDownNow) {
    const std::vector<Json> lines = Lines(std::string(kIntoPlay) +
                                          "down 57\ndown 203\ndump keyDown\n"
                                          "up 57\ndump keyDown\nup 203\ndump keyDown\nquit\n");
    ASSERT_EQ(lines.size(), 4u);
    const std::vector<std::vector<int>> down = {{57, 203}, {203}, {}};
    for (size_t i = 0; i < down.size(); ++i) {
        const Json& keys = lines[i]["fields"]["keyDown"];
        ASSERT_EQ(keys.items.size(), 256u);
        std::vector<int> seen;
        for (int code = 0; code < 256; ++code) {
            if (keys.items[code].number != 0) {
                EXPECT_EQ(keys.items[code].number, 1);
                seen.push_back(code);
            }
        }
        EXPECT_EQ(seen, down[i]) << "dump " << i;
    }
}

// ---------------------------------------------------------------- how a run ends

struct BadLineCase {
    const char* what;
    const char* script;
    int line;  // the line that cannot be carried out
};

const BadLineCase kBadLines[] = {
    {"unknown command", "frames 1\nfly 3\n", 2},
    {"unknown field to dump", "frames 1\ndump level shipz\n", 2},
    {"unknown field to set", "set nothing 1\n", 1},
    {"index below the range", "set boulderX[0] 5\n", 1},
    {"index above the range", "# comments and blank lines count\n\nset debrisX[64] 1\n", 3},
    {"array without an index", "set boulderX 5\n", 1},
    {"index on a single field", "set level[1] 2\n", 1},
    {"malformed whole number", "set level 1.5\n", 1},
    {"malformed boolean", "set shipAbsent yes\n", 1},
    {"malformed real", "set shipX 1e400\n", 1},
    {"score of six digits", "set score 123456\n", 1},
    {"frames without a count", "frames\n", 1},
    {"negative frames", "frames -1\n", 1},
    {"key code beyond 255", "down 256\n", 1},
    {"pixel off the screen", "pixel 640 0\n", 1},
    {"quit with an argument", "quit now\n", 1},
    {"png into a missing folder", "frames 2\npng missing/screen.png\n", 2},
    {"raw into a missing folder", "frames 2\ndump level\nraw missing/screen.raw\n", 3},
};

class SimBadLineTest : public SimContractTest, public ::testing::WithParamInterface<BadLineCase> {};

TEST_P(SimBadLineTest, EndsWithStatus64AndAMessageNamingTheLine) {
    const BadLineCase& c = GetParam();
    const SimRun run = Run(c.script);
    EXPECT_EQ(run.status, 64);
    std::istringstream lines(c.script);
    std::string line;
    for (int i = 0; i < c.line; ++i) {
        std::getline(lines, line);
    }
    EXPECT_NE(run.err.find("line " + std::to_string(c.line) + ": " + line), std::string::npos)
        << run.err;
    EXPECT_EQ(run.out.find("{\"end\":"), std::string::npos) << "no end line: " << run.out;
}

INSTANTIATE_TEST_SUITE_P(, SimBadLineTest, ::testing::ValuesIn(kBadLines),
                         [](const auto& info) { return CaseName(info.param.what); });

struct StuckCase {
    const char* what;
    const char* script;  // its last dump comes just before the command that cannot be met
    bool framesPass;     // the program goes on with its frames meanwhile
};

const StuckCase kStuck[] = {
    // F1 opens the help screen, which waits for a key while no frame passes.
    {"frames while the help screen waits for a key",
     "frames 300\ndown 59\ndump level\nframes 1\nup 59\ndump level\nquit\n", false},
    {"idle while the play never waits for a key", "frames 300\ndump level\nidle\nquit\n", true},
};

class SimStuckTest : public SimContractTest, public ::testing::WithParamInterface<StuckCase> {};

TEST_P(SimStuckTest, EndsWithStatus65AfterTenMinutesOfVirtualTime) {
    const SimRun run = Run(GetParam().script);
    EXPECT_EQ(run.status, 65);
    const std::vector<Json> lines = JsonLines(run.out);
    ASSERT_EQ(lines.size(), 2u) << "nothing after the command that cannot be met";
    EXPECT_EQ(lines[1]["end"].text, "stuck");
    EXPECT_EQ(lines[1]["frame"].number > lines[0]["frame"].number, GetParam().framesPass);
    const double waited = lines[1]["ms"].number - lines[0]["ms"].number;
    EXPECT_GE(waited, 600000.0);
    EXPECT_LT(waited, 601000.0);
}

INSTANTIATE_TEST_SUITE_P(, SimStuckTest, ::testing::ValuesIn(kStuck),
                         [](const auto& info) { return CaseName(info.param.what); });

}  // namespace
