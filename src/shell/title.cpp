// The title screen, shown once at start-up: the word ZADER as a line-drawn logo in
// five letter cells and the F1 prompt, held for 80 ticks of the BIOS rate.

#include "shell/title.h"

#include "graphics/font.h"
#include "platform/phase.h"
#include "platform/timer.h"
#include "platform/vga.h"
#include "platform/wait.h"

namespace {

// Letter cells: 60 pixels wide, 30 apart, the five of them centred on the screen.
constexpr int16_t kCellWidth = 60;
constexpr int16_t kCellStep = 90;
constexpr int16_t kFirstCellLeft = 110;
constexpr int16_t kCellTop = 60;
constexpr int16_t kCellMiddle = 110;
constexpr int16_t kCellBottom = 160;

// 80 ticks of 18.2 per second: 4.39 s.
constexpr uint8_t kTitleTicks = 80;

// The logo is block capitals: strokes along the cell's edges and its middle line,
// and slants only from the centre of the middle line out to a corner. The round
// letter D takes square corners.
void DrawLogoLetter(char letter, int16_t left) {
    const int16_t right = left + kCellWidth;
    const int16_t centre = left + kCellWidth / 2;
    switch (letter) {
        case 'z':
            MoveTo(left, kCellTop);
            LineTo(right, kCellTop);
            LineTo(centre, kCellMiddle);
            LineTo(left, kCellBottom);
            LineTo(right, kCellBottom);
            break;
        case 'a':
            MoveTo(left, kCellBottom);
            LineTo(left, kCellTop);
            LineTo(right, kCellTop);
            LineTo(right, kCellBottom);
            MoveTo(left, kCellMiddle);
            LineTo(right, kCellMiddle);
            break;
        case 'd':
            MoveTo(left, kCellTop);
            LineTo(right, kCellTop);
            LineTo(right, kCellBottom);
            LineTo(left, kCellBottom);
            LineTo(left, kCellTop);
            break;
        case 'e':
            MoveTo(right, kCellTop);
            LineTo(left, kCellTop);
            LineTo(left, kCellBottom);
            LineTo(right, kCellBottom);
            MoveTo(left, kCellMiddle);
            LineTo(right, kCellMiddle);
            break;
        case 'r':
            MoveTo(left, kCellBottom);
            LineTo(left, kCellTop);
            LineTo(right, kCellTop);
            LineTo(right, kCellMiddle);
            LineTo(left, kCellMiddle);
            MoveTo(centre, kCellMiddle);
            LineTo(right, kCellBottom);
            break;
        default: break;
    }
}

}  // namespace

void ShowTitle() {
    SetPhase(Phase::Title);
    ClearDevice();
    SetColor(15);
    const char logo[] = "zader";
    for (int i = 0; i < 5; ++i) {
        DrawLogoLetter(logo[i], static_cast<int16_t>(kFirstCellLeft + kCellStep * i));
    }
    // The seven-segment 1 stands in the gap after the f, so the prompt reads "F1 for
    // help"; its blanking lines take the last pixel of the f's top stroke, (254, 450).
    DrawText("f  for help", 244, 450);
    DrawDigit(1, 254, 450);
    // The timer still runs at the BIOS rate here, and no key is read yet: the title
    // cannot be cut short. Setting the byte back also sets back the time of day.
    WriteTickByte(0);
    while (ReadTickByte() < kTitleTicks) {
        WaitHook(WaitReason::Timed);
    }
}
