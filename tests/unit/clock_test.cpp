// The frame clock: the interval timer's divisor and rate, the tick byte, the frame
// wait without catch-up, and the palette program.

#include "base/frame_clock.h"
#include "platform/ports.h"
#include "platform/timer.h"
#include "tests/unit/test_support.h"

namespace {

using ClockTest = GameTest;

// Advances the virtual clock by running waits until `ticks` more ticks have passed.
void RunTicks(int ticks) {
    for (int i = 0; i < ticks; ++i) {
        const uint8_t before = ReadTickByte();
        while (ReadTickByte() == before) {
            WaitHook(WaitReason::Frame);
        }
    }
}

TEST_F(ClockTest, FastClockLoadsDivisor15360AndUnmasksTheTimer) {
    PortOut(0x21, 0xFF);
    SetFastClock();
    EXPECT_EQ(machine.pitDivisor, 15360);
    EXPECT_EQ(machine.picMask, 0xFE);
    RestoreClock();
    EXPECT_EQ(machine.pitDivisor, 0);
    EXPECT_EQ(machine.picMask, 0xFE);  // the mask is not put back
}

TEST_F(ClockTest, TickPeriodsAreThoseOfTheTimerInputClock) {
    EXPECT_EQ(TickPeriod(15360), 15360u);
    EXPECT_EQ(TickPeriod(0), 65536u);
}

TEST_F(ClockTest, TicksCountAtTheLoadedRate) {
    SetFastClock();
    const uint64_t start = HeadlessClock();
    RunTicks(100);
    EXPECT_EQ(HeadlessClock() - start, 100u * 15360u);
    RestoreClock();
    const uint64_t slow = HeadlessClock();
    RunTicks(10);
    EXPECT_EQ(HeadlessClock() - slow, 10u * 65536u);
}

TEST_F(ClockTest, TickByteWrapsAndCanBeWritten) {
    SetFastClock();
    WriteTickByte(254);
    RunTicks(3);
    EXPECT_EQ(ReadTickByte(), 1);
    EXPECT_EQ(machine.biosTicks >> 8, 1u);  // the carry went into the next byte
}

TEST_F(ClockTest, MaskedTimerInterruptStopsTheBiosCount) {
    PortOut(0x21, 0x01);
    const uint64_t before = machine.biosTicks;
    machine.nextTickClock = 0;
    ResetHeadless(nullptr, 0);
    WaitHook(WaitReason::Frame);
    WaitHook(WaitReason::Frame);
    EXPECT_EQ(machine.biosTicks, before);
}

TEST_F(ClockTest, WaitForTickHasNoCatchUp) {
    SetFastClock();
    game.lastTick = ReadTickByte();
    WaitForTick();
    const uint64_t t1 = HeadlessClock();
    // A frame whose work took three ticks: the next wait returns at once, and the
    // one after waits for a whole new tick.
    RunTicks(3);
    const uint64_t t2 = HeadlessClock();
    WaitForTick();
    EXPECT_EQ(HeadlessClock(), t2);
    WaitForTick();
    EXPECT_EQ(HeadlessClock(), t2 + 15360);
    EXPECT_EQ(game.lastTick, ReadTickByte());
    EXPECT_GT(t2, t1);
}

TEST_F(ClockTest, FirstFrameWaitComparesWithLastTickZero) {
    WriteTickByte(80);  // where the title leaves it
    game.lastTick = 0;
    const uint64_t before = HeadlessClock();
    WaitForTick();
    EXPECT_EQ(HeadlessClock(), before);  // 80 differs from 0: no wait
    EXPECT_EQ(game.lastTick, 80);
}

TEST_F(ClockTest, PaletteIsWrittenInTableOrder) {
    SetupPalette();
    const uint8_t expected[16][3] = {
        {0, 0, 0},    {10, 10, 63}, {63, 0, 63},  {0, 63, 10},  {63, 63, 0},  {0, 63, 50},
        {63, 10, 10}, {63, 0, 32},  {63, 32, 0},  {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
        {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63},
    };
    for (int i = 0; i < 16; ++i) {
        for (int c = 0; c < 3; ++c) {
            EXPECT_EQ(machine.dac[i][c], expected[i][c]) << "entry " << i;
        }
    }
    EXPECT_EQ(machine.dacIndex, 9);  // the last row written was entry 8
}

}  // namespace
