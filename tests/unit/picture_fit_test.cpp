// The picture at whole multiples (zader --integer-scale): the largest that fits,
// centred; a destination too small for 1x gets the 4:3 fit.

#include <gtest/gtest.h>

#include <string>

#include "machine/picture.h"

namespace {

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

}  // namespace
