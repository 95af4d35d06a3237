// The emulated PC every backend shares: the drawing surface and its clipped line
// rasteriser, the DAC, the interval timer driving the BIOS tick counter, the
// keyboard vector, the speaker state, the random generator and run-time errors.
//
// Sections: machine state | drawing surface | ports | timer | keyboard | speaker |
// waiting | driver | phase | runtime

#include "machine/machine.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "machine/backend.h"
#include "machine/driver.h"
#include "machine/key_bytes.h"
#include "platform/keyboard_port.h"
#include "platform/ports.h"
#include "platform/runtime.h"
#include "platform/speaker.h"
#include "platform/timer.h"

Machine machine;

namespace {

// The 16 colours the BIOS loads into the DAC when it sets the graphics mode.
constexpr uint8_t kDefaultPalette[16][3] = {
    {0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},  {42, 0, 0},   {42, 0, 42},
    {42, 21, 0},  {42, 42, 42}, {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
    {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63},
};

// The keyboard handler of the BIOS: it takes the byte and keeps it to itself.
void BiosKeyboardHandler() {
    (void)PortIn(0x60);
}

uint32_t randomSeed = 0;

}  // namespace

// ---------------------------------------------------------------- machine state

void ResetMachine() {
    std::memset(&machine, 0, sizeof machine);
    machine.colour = 15;
    for (int i = 0; i < 16; ++i) {
        std::memcpy(machine.dac[i], kDefaultPalette[i], 3);
    }
    machine.pitDivisor = 0;
    machine.pitLowByteNext = true;
    machine.nextTickClock = TickPeriod(0);
    machine.picMask = 0xB8;  // the timer (IRQ 0) and keyboard (IRQ 1) unmasked
    machine.keyboardVector = BiosKeyboardHandler;
    machine.phase = Phase::Title;
    randomSeed = 0;
}

void MarkScreenDirty() {
    for (uint64_t& row : machine.dirtyTiles) {
        row = (uint64_t{1} << (kScreenWidth / kTileSize)) - 1;
    }
    machine.screenChanged = true;
}

uint32_t PaletteRgb(uint8_t index) {
    auto level = [](uint8_t v) -> uint32_t { return (v << 2) | (v >> 4); };
    const uint8_t* rgb = machine.dac[index];
    return (level(rgb[0]) << 16) | (level(rgb[1]) << 8) | level(rgb[2]);
}

// ---------------------------------------------------------------- drawing surface

namespace {

int64_t FloorDiv(int64_t a, int64_t b) {  // b > 0
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

int64_t CeilDiv(int64_t a, int64_t b) {  // b > 0
    return -FloorDiv(-a, b);
}

inline void Plot(int x, int y, uint8_t colour) {
    machine.pixels[y][x] = colour;
    machine.dirtyTiles[y / kTileSize] |= uint64_t{1} << (x / kTileSize);
}

// Rasterises the line from (a0, b0) to (a1, b1) along its major axis a, with
// a0 <= a1 and |b1 - b0| <= a1 - a0; `limitA` and `limitB` are the screen sizes
// along the two axes. Step i sets the pixel (a0 + i, b0 + sb * round-half-up(i *
// db / da)), so the pixels depend only on the two end points. Only the steps whose
// pixel lies on the screen are visited: the range is solved from the inequalities
// before the loop, so a line far off the screen costs nothing.
template <bool kXMajor>
void RasteriseMajor(int64_t a0, int64_t b0, int64_t a1, int64_t b1, int64_t limitA,
                    int64_t limitB) {
    const int64_t da = a1 - a0;
    const int64_t db = b1 >= b0 ? b1 - b0 : b0 - b1;
    const int64_t sb = b1 >= b0 ? 1 : -1;
    int64_t iLo = std::max<int64_t>(0, -a0);
    int64_t iHi = std::min<int64_t>(da, limitA - 1 - a0);
    // The minor offset f(i) = floor((2 i db + da) / (2 da)) must keep b0 + sb f(i)
    // on the screen: fLo <= f(i) <= fHi.
    const int64_t fLo = sb > 0 ? -b0 : b0 - (limitB - 1);
    const int64_t fHi = sb > 0 ? limitB - 1 - b0 : b0;
    if (db == 0) {
        if (fLo > 0 || fHi < 0) {
            return;
        }
    } else {
        iLo = std::max(iLo, CeilDiv(2 * da * fLo - da, 2 * db));
        iHi = std::min(iHi, FloorDiv(2 * da * (fHi + 1) - da - 1, 2 * db));
    }
    if (iLo > iHi) {
        return;
    }
    const int64_t den = 2 * da;
    const int64_t num = 2 * iLo * db + da;
    // From here every number fits 32 bits: the steps run over the screen only, and the
    // end points are the game's 16-bit ones, so den is below 2^18.
    const auto first = static_cast<int32_t>(a0 + iLo);
    const auto last = static_cast<int32_t>(a0 + iHi);
    const auto den32 = static_cast<int32_t>(den);
    const auto rise = static_cast<int32_t>(2 * db);
    const auto sb32 = static_cast<int32_t>(sb);
    auto b = static_cast<int32_t>(b0 + sb * (num / den));
    auto error = static_cast<int32_t>(num % den);
    const uint8_t colour = machine.colour;
    // The tiles of one row of tiles are gathered, and marked when the line leaves it.
    uint32_t tileRow = static_cast<uint32_t>(kXMajor ? b : first) / kTileSize;
    uint64_t tiles = 0;
    for (int32_t a = first; a <= last; ++a) {
        const auto x = static_cast<uint32_t>(kXMajor ? a : b);
        const auto y = static_cast<uint32_t>(kXMajor ? b : a);
        if (y / kTileSize != tileRow) {
            machine.dirtyTiles[tileRow] |= tiles;
            tileRow = y / kTileSize;
            tiles = 0;
        }
        machine.pixels[y][x] = colour;
        tiles |= uint64_t{1} << (x / kTileSize);
        error += rise;
        if (error >= den32) {
            error -= den32;
            b += sb32;
        }
    }
    machine.dirtyTiles[tileRow] |= tiles;
}

void DrawLine(int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
    if (machine.drawingLeftOut) {
        return;
    }
    machine.screenChanged = true;
    const int64_t adx = x1 >= x0 ? x1 - x0 : x0 - x1;
    const int64_t ady = y1 >= y0 ? y1 - y0 : y0 - y1;
    if (adx == 0 && ady == 0) {
        if (x0 >= 0 && x0 < kScreenWidth && y0 >= 0 && y0 < kScreenHeight) {
            Plot(static_cast<int>(x0), static_cast<int>(y0), machine.colour);
        }
        return;
    }
    // Each line is drawn from a canonical end, so drawing it backwards (as an erase
    // in colour 0 may) sets exactly the same pixels.
    if (adx >= ady) {
        if (x0 > x1) {
            std::swap(x0, x1);
            std::swap(y0, y1);
        }
        RasteriseMajor<true>(x0, y0, x1, y1, kScreenWidth, kScreenHeight);
    } else {
        if (y0 > y1) {
            std::swap(x0, x1);
            std::swap(y0, y1);
        }
        RasteriseMajor<false>(y0, x0, y1, x1, kScreenHeight, kScreenWidth);
    }
}

}  // namespace

int GraphStart(std::string& message) {
    if (!BackendOpenScreen(message)) {
        return -1;
    }
    std::memset(machine.pixels, 0, sizeof machine.pixels);
    for (int i = 0; i < 16; ++i) {
        std::memcpy(machine.dac[i], kDefaultPalette[i], 3);
    }
    machine.colour = 15;
    machine.cursorX = 0;
    machine.cursorY = 0;
    machine.graphicsOpen = true;
    MarkScreenDirty();
    return 0;
}

void GraphClose() {
    if (machine.graphicsOpen) {
        machine.graphicsOpen = false;
        BackendCloseScreen();
    }
}

void ClearDevice() {
    std::memset(machine.pixels, 0, sizeof machine.pixels);
    machine.cursorX = 0;
    machine.cursorY = 0;
    MarkScreenDirty();
}

void SetColor(int colour) {
    machine.colour = static_cast<uint8_t>(colour & 15);
}

void MoveTo(int16_t x, int16_t y) {
    machine.cursorX = x;
    machine.cursorY = y;
}

void LineTo(int16_t x, int16_t y) {
    DrawLine(machine.cursorX, machine.cursorY, x, y);
    machine.cursorX = x;
    machine.cursorY = y;
}

void Line(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    DrawLine(x1, y1, x2, y2);
}

void PutPixel(int16_t x, int16_t y, int colour) {
    if (!machine.drawingLeftOut && x >= 0 && x < kScreenWidth && y >= 0 && y < kScreenHeight) {
        Plot(x, y, static_cast<uint8_t>(colour & 15));
        machine.screenChanged = true;
    }
}

// ---------------------------------------------------------------- ports

namespace {

void LoadDivisor(uint16_t divisor) {
    SyncTicks();
    machine.pitDivisor = divisor;
    // The counter starts over with the new count: the next tick is one new period
    // from now.
    machine.nextTickClock = BackendClock() + TickPeriod(divisor);
}

}  // namespace

void PortOut(uint16_t port, uint8_t value) {
    switch (port) {
        case 0x3C8:
            machine.dacIndex = value;
            machine.dacComponent = 0;
            break;
        case 0x3C9:
            machine.dac[machine.dacIndex][machine.dacComponent] = value & 63;
            if (++machine.dacComponent == 3) {
                machine.dacComponent = 0;
                ++machine.dacIndex;
            }
            MarkScreenDirty();  // every pixel of that colour changes with it
            break;
        case 0x43:
            // Only a mode command for channel 0 (access bits not 00) touches channel
            // 0; a counter-latch command, or one for another channel, leaves it in
            // the mode the BIOS set: low byte, then high byte.
            if ((value >> 6) == 0 && ((value >> 4) & 3) != 0) {
                machine.pitLowByteNext = true;
            }
            break;
        case 0x40:
            if (machine.pitLowByteNext) {
                machine.pitLatchedLow = value;
                machine.pitLowByteNext = false;
            } else {
                machine.pitLowByteNext = true;
                LoadDivisor(static_cast<uint16_t>(machine.pitLatchedLow | (value << 8)));
            }
            break;
        case 0x21:
            SyncTicks();
            machine.picMask = value;
            break;
        default:  // 0x20 end of interrupt, and everything else: nothing to do
            break;
    }
}

uint8_t PortIn(uint16_t port) {
    switch (port) {
        case 0x60: return machine.keyboardData;
        case 0x21: return machine.picMask;
        default: return 0xFF;
    }
}

// ---------------------------------------------------------------- timer

uint64_t TickPeriod(uint16_t divisor) {
    return divisor == 0 ? 65536u : divisor;
}

void SyncTicks() {
    uint64_t now = BackendClock();
    if (now < machine.nextTickClock) {
        return;
    }
    const uint64_t period = TickPeriod(machine.pitDivisor);
    if (BackendHoldsLateTicks()) {
        const uint64_t held = machine.heldClock.held;
        HoldLateTicks(machine.heldClock, now, machine.nextTickClock, period);
        now -= machine.heldClock.held - held;
    }
    const uint64_t ticks = (now - machine.nextTickClock) / period + 1;
    machine.nextTickClock += ticks * period;
    machine.lastTickClock = machine.nextTickClock - period;
    if ((machine.picMask & 1) == 0) {  // IRQ 0 masked: the BIOS never hears the ticks
        machine.biosTicks += static_cast<uint32_t>(ticks);
    }
}

uint8_t ReadTickByte() {
    SyncTicks();
    return static_cast<uint8_t>(machine.biosTicks & 0xFF);
}

void WriteTickByte(uint8_t value) {
    SyncTicks();
    machine.biosTicks = (machine.biosTicks & ~0xFFu) | value;
}

uint32_t TimeOfDay() {
    return BackendTimeOfDay();
}

// ---------------------------------------------------------------- keyboard

InterruptHandler GetKeyboardVector() {
    return machine.keyboardVector;
}

void SetKeyboardVector(InterruptHandler handler) {
    machine.keyboardVector = handler;
}

void HandControlCodes(const ControlCodes& codes) {
    machine.controls = codes;
}

void DeliverByte(uint8_t byte) {
    if (machine.keyboardTap != nullptr) {
        machine.keyboardTap(byte);
    }
    machine.keyboardData = byte;
    ++machine.keyboardBytes;
    machine.keyboardVector();
}

void DeliverKey(uint8_t code, bool down) {
    uint8_t bytes[6];
    const int n = PcKeyBytes(code, down, bytes);
    for (int i = 0; i < n; ++i) {
        DeliverByte(bytes[i]);
    }
}

// ---------------------------------------------------------------- speaker

void OpenSpeaker() {
    BackendOpenSpeaker();
}

// A request is stamped with the tick on which its frame began: the speaker changes
// on the frame clock, however late in its frame (or after its tick) the game made it.
void Sound(uint16_t hz) {
    if (hz <= 18) {  // the timer cannot count that slowly: the request is lost
        return;
    }
    machine.speakerHz = hz;
    BackendSpeaker(hz, machine.frameTickClock);
}

void NoSound() {
    machine.speakerHz = 0;
    BackendSpeaker(0, machine.frameTickClock);
}

// ---------------------------------------------------------------- waiting

void WaitHook(WaitReason reason) {
    // The key wait never reads the tick byte: without this its poll would sleep to a
    // tick long past, that is not at all.
    SyncTicks();
    if (reason != WaitReason::Timed || !machine.lastPollTimed) {
        ++machine.waitPolls;
    }
    machine.lastPollTimed = reason == WaitReason::Timed;
    BackendWait(reason);
}

void FrameEnd() {
    ++machine.framesEnded;
    machine.pollsAtFrameEnd = machine.waitPolls;
    machine.frameTickClock = machine.lastTickClock;  // the frame wait has just seen that tick
    BackendFrameEnd();
}

// ---------------------------------------------------------------- driver

namespace {

MachineDriver noDriver;
MachineDriver* installedDriver = &noDriver;

}  // namespace

MachineDriver& Driver() {
    return *installedDriver;
}

void SetDriver(MachineDriver* driver) {
    installedDriver = driver != nullptr ? driver : &noDriver;
}

// ---------------------------------------------------------------- phase

void SetPhase(Phase phase) {
    machine.phase = phase;
}

Phase CurrentPhase() {
    return machine.phase;
}

// ---------------------------------------------------------------- runtime

void Randomize() {
    randomSeed = TimeOfDay();
}

int Random(int n) {
    randomSeed = randomSeed * 134775813u + 1u;
    if (n < 1) {
        return 0;
    }
    return static_cast<int>((static_cast<uint64_t>(randomSeed) * static_cast<uint32_t>(n)) >> 32);
}

void RunError(int code, const std::string& what) {
    const std::string report = "Runtime error " + std::to_string(code) + ": " + what;
    std::fprintf(stderr, "%s\n", report.c_str());
    std::fflush(stderr);
    BackendRunError(report);
    throw ProgramExit{code};
}
