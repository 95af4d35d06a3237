// The picture on a real display: its 4:3 place in destinations of other sizes (and at
// whole multiples, for zader --integer-scale), and
// the conversion of changed tiles into 8, 16 and 32-bit pixels, which must leave the
// destination equal to the framebuffer through the colour table while writing only
// the pixels whose colour changed.

#include "machine/picture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <vector>

// Beside PictureBox, in its namespace, where the test macros look for it.
static std::ostream& operator<<(std::ostream& out, const PictureBox& b) {
    return out << "{" << b.x << ", " << b.y << ", " << b.w << ", " << b.h << "}";
}

namespace {

// ---- the fit

struct FitCase {
    const char* name;
    int width, height;
    PictureBox place;
};

void PrintTo(const FitCase& c, std::ostream* out) {
    *out << c.name;
}

const FitCase kFitCases[] = {
    {"SameSizeFillsIt", 640, 480, {0, 0, 640, 480}},
    {"TwiceTheSizeFillsIt", 1280, 960, {0, 0, 1280, 960}},
    {"WideGetsBarsLeftAndRight", 1000, 600, {100, 0, 800, 600}},
    {"TallGetsBarsAboveAndBelow", 800, 800, {0, 100, 800, 600}},
    {"FullHdDesktop", 1920, 1080, {240, 0, 1440, 1080}},
    {"OddSizeRoundsTheHeightDown", 333, 251, {0, 1, 333, 249}},
    {"OnePixelWideHasNoHeight", 1, 1, {0, 0, 1, 0}},
};

class FitPictureTest : public ::testing::TestWithParam<FitCase> {};

TEST_P(FitPictureTest, IsTheLargestCentredFourByThreeArea) {
    const FitCase& c = GetParam();
    EXPECT_EQ(FitPicture(c.width, c.height), c.place);
}

INSTANTIATE_TEST_SUITE_P(, FitPictureTest, ::testing::ValuesIn(kFitCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- the fit at whole multiples (zader --integer-scale): the largest that fits,
// centred; a destination too small for 1x gets the 4:3 fit

struct WholeCase {
    const char* name;
    int width, height;
    PictureBox place;
};

constexpr WholeCase kWholeCases[] = {
    {"OneTimesFillsItsOwnSize", 640, 480, {0, 0, 640, 480}},
    {"OneTimesStaysUnderTwice", 1000, 700, {180, 110, 640, 480}},
    {"TwiceInFullHd", 1920, 1080, {320, 60, 1280, 960}},
    {"ThreeTimesFitsExactly", 1920, 1440, {0, 0, 1920, 1440}},
    {"TheNarrowerSideDecides", 4000, 1000, {1360, 20, 1280, 960}},
    {"UnderOneTimesFitsFourByThree", 600, 400, {33, 0, 533, 400}},
};

class FitPictureWholeTest : public ::testing::TestWithParam<WholeCase> {};

TEST_P(FitPictureWholeTest, IsTheLargestCentredWholeMultiple) {
    const WholeCase& c = GetParam();
    EXPECT_EQ(FitPictureWhole(c.width, c.height), c.place);
}

INSTANTIATE_TEST_SUITE_P(, FitPictureWholeTest, ::testing::ValuesIn(kWholeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- the conversion

// A framebuffer of our own with its changed tiles, as the drawing marks them.
struct Frame {
    uint8_t pixels[kScreenHeight][kScreenWidth] = {};
    uint64_t dirty[kScreenHeight / kTileSize] = {};

    void Set(int x, int y, uint8_t colour) {
        pixels[y][x] = colour;
        dirty[y / kTileSize] |= uint64_t{1} << (x / kTileSize);
    }
    void MarkAll() {
        for (uint64_t& row : dirty) {
            row = (uint64_t{1} << (kScreenWidth / kTileSize)) - 1;
        }
    }
};

// A frame of play, as far as the picture sees it: up to 11 short strokes drawn or
// erased in random places, directions and colours.
void DrawStrokes(Frame& frame, std::mt19937& random) {
    auto below = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    const int strokes = below(12);
    for (int s = 0; s < strokes; ++s) {
        const int x = below(kScreenWidth);
        const int y = below(kScreenHeight);
        const int dx = below(3) - 1;
        const int dy = below(3) - 1;
        const uint8_t colour = below(3) == 0 ? 0 : static_cast<uint8_t>(below(16));
        for (int i = 0; i < 20; ++i) {
            const int px = x + i * dx;
            const int py = y + i * dy;
            if (px >= 0 && px < kScreenWidth && py >= 0 && py < kScreenHeight) {
                frame.Set(px, py, colour);
            }
        }
    }
}

// A destination of width x height with rows padded beyond the picture, filled with
// a value that no colour table below holds, so that every write shows.
class Destination {
public:
    Destination(int width, int height, int bytesPerPixel)
        : width_(width),
          height_(height),
          bytes_(bytesPerPixel),
          pitch_(width * bytesPerPixel + 12),
          memory_(static_cast<size_t>(pitch_) * height) {
        Fill(kUntouched);
    }

    static constexpr uint32_t kUntouched = 0xA5A5A5A5u;

    PixelBuffer Buffer() { return PixelBuffer{memory_.data(), pitch_, bytes_}; }

    void Fill(uint32_t value) {
        for (int y = 0; y < height_; ++y) {
            for (int x = 0; x < width_; ++x) {
                Put(x, y, value);
            }
        }
    }

    uint32_t At(int x, int y) const {
        uint32_t v = 0;
        std::memcpy(&v, memory_.data() + y * pitch_ + x * bytes_, bytes_);
        return v;
    }

    // The value a pixel holds when written with `value`, cut to the pixel's size.
    uint32_t Cut(uint32_t value) const {
        return bytes_ == 4 ? value : value & ((uint32_t{1} << (8 * bytes_)) - 1);
    }

    int Width() const { return width_; }
    int Height() const { return height_; }

    void Set(int x, int y, uint32_t value) { Put(x, y, value); }

private:
    void Put(int x, int y, uint32_t value) {
        std::memcpy(memory_.data() + y * pitch_ + x * bytes_, &value, bytes_);
    }

    int width_, height_, bytes_, pitch_;
    std::vector<uint8_t> memory_;
};

// Distinct in every pixel size; none equals Destination::kUntouched cut to size.
constexpr uint32_t kTable[16] = {
    0x00000000, 0x11010203, 0x22040506, 0x33070809, 0x440A0B0C, 0x550D0E0F, 0x66101112, 0x77131415,
    0x88161718, 0x99191A1B, 0xAA1C1D1E, 0xBB1F2021, 0xCC222324, 0xDD252627, 0xEE28292A, 0xFF2B2C2D,
};

struct ConversionCase {
    const char* name;
    int width, height, bytesPerPixel;
};

void PrintTo(const ConversionCase& c, std::ostream* out) {
    *out << c.name;
}

const ConversionCase kConversionCases[] = {
    {"OneToOneIn32Bits", 640, 480, 4},      {"OneToOneIn16Bits", 640, 480, 2},
    {"OneToOneIn8Bits", 640, 480, 1},       {"TwiceIn32Bits", 1280, 960, 4},
    {"WideWithBarsIn16Bits", 1000, 600, 2}, {"OddSizeIn8Bits", 333, 251, 1},
    {"OddSizeIn32Bits", 701, 530, 4},       {"TwiceWithBarsIn32Bits", 1280, 1000, 4},
    {"ThriceIn16Bits", 1920, 1440, 2},
};

class PictureConversionTest : public ::testing::TestWithParam<ConversionCase> {
protected:
    void SetUp() override {
        const ConversionCase& c = GetParam();
        frame_ = std::make_unique<Frame>();
        converter_ = std::make_unique<PictureConverter>();
        destination_ = std::make_unique<Destination>(c.width, c.height, c.bytesPerPixel);
        place_ = FitPicture(c.width, c.height);
        ASSERT_TRUE(converter_->Place(c.width, c.height, place_));
        std::memcpy(table_, kTable, sizeof table_);
    }

    PictureBox Convert() {
        return converter_->Convert(frame_->pixels, frame_->dirty, table_, destination_->Buffer());
    }

    // The framebuffer pixel a destination pixel of the picture shows: nearest below.
    int SourceX(int x) const { return (x - place_.x) * kScreenWidth / place_.w; }
    int SourceY(int y) const { return (y - place_.y) * kScreenHeight / place_.h; }
    bool InPicture(int x, int y) const {
        return x >= place_.x && x < place_.x + place_.w && y >= place_.y && y < place_.y + place_.h;
    }

    // Every pixel of the picture is the table's value of its framebuffer pixel; the
    // bars are as they were left.
    void ExpectShowsTheFrame(const std::string& when) {
        int wrong = 0;
        for (int y = 0; y < destination_->Height(); ++y) {
            for (int x = 0; x < destination_->Width(); ++x) {
                const uint32_t expected = InPicture(x, y)
                                              ? table_[frame_->pixels[SourceY(y)][SourceX(x)]]
                                              : Destination::kUntouched;
                if (destination_->At(x, y) != destination_->Cut(expected) && ++wrong <= 3) {
                    ADD_FAILURE() << when << ": pixel (" << x << ", " << y << ") is "
                                  << destination_->At(x, y) << ", expected "
                                  << destination_->Cut(expected);
                }
            }
        }
        EXPECT_EQ(wrong, 0) << when;
    }

    std::unique_ptr<Frame> frame_;
    std::unique_ptr<PictureConverter> converter_;
    std::unique_ptr<Destination> destination_;
    PictureBox place_{};
    uint32_t table_[16];
};

TEST_P(PictureConversionTest, FirstConversionWritesTheWholePictureAndNoBar) {
    frame_->Set(0, 0, 15);
    frame_->Set(639, 479, 9);
    frame_->Set(320, 240, 3);
    EXPECT_EQ(Convert(), place_);
    ExpectShowsTheFrame("first conversion");
    for (const uint64_t row : frame_->dirty) {
        EXPECT_EQ(row, 0u) << "the changed tiles are taken";
    }
}

TEST_P(PictureConversionTest, AChangedTileWritesOnlyItsChangedPixels) {
    Convert();
    destination_->Fill(Destination::kUntouched);  // from now on, any write shows
    frame_->Set(3 * 16 + 5, 2 * 16 + 7, 12);      // tile (3, 2)
    const PictureBox box = Convert();
    // The box is the tile's, scaled.
    const int x0 = (48 * place_.w + 639) / 640;
    const int x1 = (64 * place_.w + 639) / 640;
    const int y0 = (32 * place_.h + 479) / 480;
    const int y1 = (48 * place_.h + 479) / 480;
    EXPECT_EQ(box, (PictureBox{place_.x + x0, place_.y + y0, x1 - x0, y1 - y0}));
    int written = 0;
    for (int y = 0; y < destination_->Height(); ++y) {
        for (int x = 0; x < destination_->Width(); ++x) {
            if (destination_->At(x, y) == destination_->Cut(Destination::kUntouched)) {
                continue;
            }
            ++written;
            ASSERT_TRUE(InPicture(x, y));
            EXPECT_EQ(SourceX(x), 53) << "x " << x;
            EXPECT_EQ(SourceY(y), 39) << "y " << y;
            EXPECT_EQ(destination_->At(x, y), destination_->Cut(kTable[12]));
        }
    }
    // One framebuffer pixel shows as a block of this many destination pixels.
    int columns = 0;
    int rows = 0;
    for (int x = place_.x; x < place_.x + place_.w; ++x) {
        columns += SourceX(x) == 53;
    }
    for (int y = place_.y; y < place_.y + place_.h; ++y) {
        rows += SourceY(y) == 39;
    }
    EXPECT_EQ(written, columns * rows);
}

TEST_P(PictureConversionTest, UnchangedTilesAreNotWrittenAgain) {
    frame_->Set(100, 100, 7);
    Convert();
    destination_->Fill(Destination::kUntouched);
    frame_->MarkAll();  // marked, but every pixel the same
    Convert();
    for (int y = 0; y < destination_->Height(); ++y) {
        for (int x = 0; x < destination_->Width(); ++x) {
            ASSERT_EQ(destination_->At(x, y), destination_->Cut(Destination::kUntouched))
                << "pixel (" << x << ", " << y << ") written again";
        }
    }
}

TEST_P(PictureConversionTest, NewColoursRewriteEveryPixelThoughNoIndexChanged) {
    for (int x = 0; x < kScreenWidth; ++x) {
        frame_->Set(x, x * 3 / 4, static_cast<uint8_t>(x % 16));
        frame_->Set(x, 479 - x * 3 / 4, static_cast<uint8_t>(15 - x % 16));
    }
    Convert();
    destination_->Fill(Destination::kUntouched);
    table_[0] = 0x01234567;  // the background too: every pixel of the picture changes
    table_[7] = 0x76543210;
    frame_->MarkAll();  // as a write to the DAC marks them
    Convert();
    ExpectShowsTheFrame("after the new colours");
}

TEST_P(PictureConversionTest, ForgettingRewritesThePicture) {
    frame_->Set(10, 10, 4);
    Convert();
    destination_->Fill(Destination::kUntouched);
    converter_->Forget();
    EXPECT_TRUE(converter_->Place(destination_->Width(), destination_->Height(), place_));
    EXPECT_EQ(Convert(), place_);  // no tile marked: the whole picture all the same
    ExpectShowsTheFrame("after forgetting");
}

// Many frames of short strokes drawn and erased, with a new colour table now and
// then: after each, the destination shows the frame, and nothing outside the box
// returned was touched.
TEST_P(PictureConversionTest, ManyFramesOfChangedTilesKeepTheDestinationEqual) {
    std::mt19937 random(20240611);
    auto below = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    Convert();
    for (int f = 1; f <= 120; ++f) {
        DrawStrokes(*frame_, random);
        if (f % 29 == 0) {
            table_[below(16)] = static_cast<uint32_t>(random());
            frame_->MarkAll();
        }
        const bool check = f % 10 == 0 || f % 29 == 0;
        Destination before = *destination_;
        const PictureBox box = Convert();
        if (!check) {
            continue;
        }
        ExpectShowsTheFrame("frame " + std::to_string(f));
        for (int y = 0; y < destination_->Height(); ++y) {
            for (int x = 0; x < destination_->Width(); ++x) {
                const bool inBox =
                    x >= box.x && x < box.x + box.w && y >= box.y && y < box.y + box.h;
                if (!inBox) {
                    ASSERT_EQ(destination_->At(x, y), before.At(x, y))
                        << "frame " << f << ": (" << x << ", " << y << ") outside " << box;
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(, PictureConversionTest, ::testing::ValuesIn(kConversionCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- the conversion into slots, for a window system that copies each tile to its place

// The same places, with the destination as the window: each conversion fills slots
// of a staging buffer, and the window gets each slot copied to its place, as the
// display server does. A few slots a column, so that the slots stand in several.
class PictureSlotsTest : public PictureConversionTest {
protected:
    static constexpr int kSlotsPerColumn = 97;

    void SetUp() override {
        PictureConversionTest::SetUp();
        const int columns = (kTileCount + kSlotsPerColumn - 1) / kSlotsPerColumn;
        staging_ = std::make_unique<Destination>(columns * converter_->SlotWidth(),
                                                 kSlotsPerColumn * converter_->SlotHeight(),
                                                 GetParam().bytesPerPixel);
    }

    // One conversion: the slots written, each checked and copied into the window.
    // Every slot lies in its own place of the staging buffer, holds a tile's box of
    // the picture, and (with `checkStaging`) nothing of the staging buffer outside the
    // slots is written.
    std::vector<TileSlot> Send(bool checkStaging = true) {
        if (checkStaging) {
            staging_->Fill(Destination::kUntouched);
        }
        std::vector<TileSlot> slots = converter_->ConvertToSlots(
            frame_->pixels, frame_->dirty, table_, staging_->Buffer(), kSlotsPerColumn);
        std::vector<bool> written(static_cast<size_t>(staging_->Width()) * staging_->Height());
        for (size_t i = 0; i < slots.size(); ++i) {
            const TileSlot& s = slots[i];
            const int index = static_cast<int>(i);
            EXPECT_EQ(s.fromX, index / kSlotsPerColumn * converter_->SlotWidth());
            EXPECT_EQ(s.fromY, index % kSlotsPerColumn * converter_->SlotHeight());
            EXPECT_GT(s.to.w, 0);
            EXPECT_GT(s.to.h, 0);
            EXPECT_LE(s.to.w, converter_->SlotWidth());
            EXPECT_LE(s.to.h, converter_->SlotHeight());
            EXPECT_TRUE(InPicture(s.to.x, s.to.y) &&
                        InPicture(s.to.x + s.to.w - 1, s.to.y + s.to.h - 1))
                << "slot " << i << " goes to " << s.to;
            if (::testing::Test::HasFailure()) {
                return slots;
            }
            for (int y = 0; y < s.to.h; ++y) {
                for (int x = 0; x < s.to.w; ++x) {
                    written[static_cast<size_t>(s.fromY + y) * staging_->Width() + s.fromX + x] =
                        true;
                    destination_->Set(s.to.x + x, s.to.y + y,
                                      staging_->At(s.fromX + x, s.fromY + y));
                }
            }
        }
        for (int y = 0; checkStaging && y < staging_->Height(); ++y) {
            for (int x = 0; x < staging_->Width(); ++x) {
                if (!written[static_cast<size_t>(y) * staging_->Width() + x]) {
                    EXPECT_EQ(staging_->At(x, y), staging_->Cut(Destination::kUntouched))
                        << "staging (" << x << ", " << y << ") written outside the slots";
                    if (::testing::Test::HasFailure()) {
                        return slots;
                    }
                }
            }
        }
        return slots;
    }

    // How many tiles have a box of at least one pixel at this place: a tile's edges
    // are the first destination pixels that show its first framebuffer pixel and the
    // next tile's.
    int TilesShown() const {
        auto start = [](int source, int size, int shown) {
            return (source * shown + size - 1) / size;
        };
        int rows = 0;
        int columns = 0;
        for (int r = 0; r < kScreenHeight / kTileSize; ++r) {
            rows += start((r + 1) * kTileSize, kScreenHeight, place_.h) >
                    start(r * kTileSize, kScreenHeight, place_.h);
        }
        for (int c = 0; c < kScreenWidth / kTileSize; ++c) {
            columns += start((c + 1) * kTileSize, kScreenWidth, place_.w) >
                       start(c * kTileSize, kScreenWidth, place_.w);
        }
        return rows * columns;
    }

    std::unique_ptr<Destination> staging_;
};

TEST_P(PictureSlotsTest, FirstConversionSendsEveryTileAndTheWindowShowsTheFrame) {
    frame_->Set(0, 0, 15);
    frame_->Set(639, 479, 9);
    frame_->Set(320, 240, 3);
    EXPECT_EQ(static_cast<int>(Send().size()), TilesShown());
    ExpectShowsTheFrame("first conversion");
}

TEST_P(PictureSlotsTest, OnlyTilesWithAChangedPixelAreSent) {
    Send();
    frame_->MarkAll();                           // marked, but every pixel the same
    frame_->Set(3 * 16 + 5, 2 * 16 + 7, 12);     // tile (3, 2)
    frame_->Set(39 * 16 + 15, 29 * 16 + 15, 4);  // the last tile
    const std::vector<TileSlot> slots = Send();
    ExpectShowsTheFrame("after two pixels");
    const int x0 = (48 * place_.w + 639) / 640;
    const int x1 = (64 * place_.w + 639) / 640;
    const int y0 = (32 * place_.h + 479) / 480;
    const int y1 = (48 * place_.h + 479) / 480;
    ASSERT_EQ(slots.size(), 2u);
    EXPECT_EQ(slots[0].to, (PictureBox{place_.x + x0, place_.y + y0, x1 - x0, y1 - y0}));
    EXPECT_EQ(slots[1].to.x + slots[1].to.w, place_.x + place_.w);
    EXPECT_EQ(slots[1].to.y + slots[1].to.h, place_.y + place_.h);
    frame_->MarkAll();
    EXPECT_TRUE(Send().empty()) << "nothing changed";
}

TEST_P(PictureSlotsTest, NewColoursSendEveryMarkedTile) {
    frame_->Set(100, 100, 7);
    Send();
    table_[0] = 0x01234567;
    frame_->MarkAll();  // as a write to the DAC marks them
    EXPECT_EQ(static_cast<int>(Send().size()), TilesShown());
    ExpectShowsTheFrame("after the new colours");
}

// As for the conversion in place: frames of short strokes and new colours now and
// then, the window equal to the frame after each.
TEST_P(PictureSlotsTest, ManyFramesOfChangedTilesKeepTheWindowEqual) {
    std::mt19937 random(20241231);
    auto below = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    Send();
    for (int f = 1; f <= 60; ++f) {
        DrawStrokes(*frame_, random);
        if (f % 29 == 0) {
            table_[below(16)] = static_cast<uint32_t>(random());
            frame_->MarkAll();
        }
        const bool check = f % 6 == 0 || f % 29 == 0;
        Send(check);
        if (check) {
            ExpectShowsTheFrame("frame " + std::to_string(f));
        }
        if (HasFailure()) {
            return;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(, PictureSlotsTest, ::testing::ValuesIn(kConversionCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
