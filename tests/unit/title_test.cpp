// The title screen: the logo's letters in their cells and style, the F1 prompt, and
// the 80-tick wait at the BIOS rate that no key shortens.

#include "shell/title.h"

#include <cstdlib>
#include <vector>

#include "platform/keyboard_port.h"
#include "platform/timer.h"
#include "tests/unit/test_support.h"

namespace {

constexpr int kCellLeft[5] = {110, 200, 290, 380, 470};

// Presses keys during the title's wait and notes every poll.
class TitleWatcher : public MachineDriver {
public:
    void OnWait(WaitReason reason) override {
        polls.push_back({reason, CurrentPhase()});
        if (polls.size() <= 3) {
            const uint8_t keys[] = {kKeyF1, kKeyEscape, 57};
            HeadlessKey(keys[polls.size() - 1], true);
        }
    }
    struct Poll {
        WaitReason reason;
        Phase phase;
    };
    std::vector<Poll> polls;
};

class TitleTest : public GameTest {};

// Is (x, y) on one of the strokes a logo letter may use: the cell's edges, its
// middle line, or a slant from the centre of the middle line to a corner?
bool OnAllowedStroke(int left, int x, int y) {
    const int right = left + 60;
    const int centre = left + 30;
    if (x < left || x > right || y < 60 || y > 160) {
        return false;
    }
    if (x == left || x == right || y == 60 || y == 160 || y == 110) {
        return true;
    }
    for (int cornerX : {left, right}) {
        for (int cornerY : {60, 160}) {
            if ((y - 110) * (cornerY - 110) <= 0) {
                continue;
            }
            const double along = centre + (cornerX - centre) * (y - 110.0) / (cornerY - 110.0);
            if (std::abs(x - along) <= 1.0) {
                return true;
            }
        }
    }
    return false;
}

TEST_F(TitleTest, LogoLettersKeepToTheirCellsAndTheBlockStyle) {
    PutPixel(5, 5, 15);  // cleared first
    ShowTitle();
    int lit[5] = {};
    for (int y = 0; y < 440; ++y) {
        for (int x = 0; x < kScreenWidth; ++x) {
            if (PixelAt(x, y) == 0) {
                continue;
            }
            EXPECT_EQ(PixelAt(x, y), 15) << x << "," << y;
            int cell = -1;
            for (int i = 0; i < 5; ++i) {
                if (OnAllowedStroke(kCellLeft[i], x, y)) {
                    cell = i;
                }
            }
            ASSERT_NE(cell, -1) << "stray logo pixel at " << x << "," << y;
            ++lit[cell];
        }
    }
    // Every letter is there, and no two letters look alike.
    for (int i = 0; i < 5; ++i) {
        EXPECT_GT(lit[i], 100) << "cell " << i + 1;
        for (int j = 0; j < i; ++j) {
            bool same = true;
            for (int y = 60; y <= 160 && same; ++y) {
                for (int dx = 0; dx <= 60 && same; ++dx) {
                    same = PixelAt(kCellLeft[i] + dx, y) == PixelAt(kCellLeft[j] + dx, y);
                }
            }
            EXPECT_FALSE(same) << "cells " << j + 1 << " and " << i + 1;
        }
    }
    // Z: top and bottom bars joined by the slant through the centre of the middle line.
    EXPECT_EQ(PixelAt(110, 60), 15);
    EXPECT_EQ(PixelAt(170, 160), 15);
    EXPECT_EQ(PixelAt(140, 110), 15);
    EXPECT_EQ(PixelAt(110, 110), 0);
    // R: its leg runs from the centre of the middle line to the bottom right corner.
    EXPECT_EQ(PixelAt(500, 110), 15);
    EXPECT_EQ(PixelAt(515, 135), 15);
    EXPECT_EQ(PixelAt(530, 160), 15);
    EXPECT_EQ(PixelAt(530, 135), 0);
}

TEST_F(TitleTest, PromptReadsF1ForHelpWithTheDigitInTheGap) {
    ShowTitle();
    EXPECT_EQ(PixelAt(244, 450), 15);  // the f's top stroke ...
    EXPECT_EQ(PixelAt(253, 450), 15);
    EXPECT_EQ(PixelAt(254, 450), 0);   // ... loses its last pixel to the digit's blanking
    EXPECT_EQ(PixelAt(244, 470), 15);  // its stem
    EXPECT_EQ(PixelAt(251, 460), 15);  // its bar
    for (int y = 450; y <= 470; ++y) {
        EXPECT_EQ(PixelAt(264, y), 15) << y;  // the 1 is the right-hand line of its cell
        EXPECT_EQ(PixelAt(258, y), 0) << y;
    }
    EXPECT_EQ(PixelAt(286, 450), 15);  // "for" after the two blanks
    EXPECT_EQ(PixelAt(342, 470), 15);  // "help"
    EXPECT_EQ(PixelAt(352, 460), 15);
    EXPECT_EQ(PixelAt(384, 470), 15);  // the stem of the p, the last letter
    EXPECT_EQ(PixelAt(410, 460), 0);
}

TEST_F(TitleTest, HoldsForEightyTicksOfTheBiosRateWhateverKeysArePressed) {
    keyboard.Done();  // as at start-up: the keyboard monitor comes after the title
    TitleWatcher watcher;
    ResetHeadless(&watcher, 0);
    WriteTickByte(200);  // the time of day's low byte, whatever it was
    ShowTitle();
    EXPECT_EQ(HeadlessClock(), 80u * 65536u);  // 4.394 s
    EXPECT_EQ(ReadTickByte(), 80);
    ASSERT_FALSE(watcher.polls.empty());
    for (const TitleWatcher::Poll& poll : watcher.polls) {
        EXPECT_EQ(poll.reason, WaitReason::Timed);
        EXPECT_EQ(poll.phase, Phase::Title);
    }
    // The keys went to the BIOS: the monitor installed afterwards sees none of them.
    keyboard.Init();
    for (int code = 0; code < 256; ++code) {
        EXPECT_FALSE(keyboard.IsDown(static_cast<uint8_t>(code))) << code;
    }
}

}  // namespace
