// SDL's key events through the real backend's input: the bytes that reach the
// keyboard handler at the next frame end, for plain and extended keys, the two
// keys with longer sequences, key repeat, the loss of the keyboard, Alt+Enter and
// the closing of the window.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "platform/keyboard_port.h"
#include "platform/ports.h"
#include "platform/runtime.h"
#include "platform/wait.h"
#include "tests/sdl/sdl_window_fixture.h"

namespace {

std::vector<uint8_t> received;

void RecordingHandler() {
    received.push_back(PortIn(0x60));
}

// One event of a case: a key down (with or without Alt, first or repeated), a key
// up, or the window losing the keyboard.
struct Event {
    enum Kind { kDown, kRepeat, kAltDown, kUp, kFocusLost } kind;
    SDL_Scancode key;
};

struct InputCase {
    const char* name;
    std::vector<Event> events;
    std::vector<uint8_t> bytes;
};

void PrintTo(const InputCase& c, std::ostream* out) {
    *out << c.name;
}

const InputCase kInputCases[] = {
    {"LetterPressAndRelease",
     {{Event::kDown, SDL_SCANCODE_A}, {Event::kUp, SDL_SCANCODE_A}},
     {0x1E, 0x9E}},
    {"RightCtrlSendsTheExtendedPrefix",
     {{Event::kDown, SDL_SCANCODE_RCTRL}, {Event::kUp, SDL_SCANCODE_RCTRL}},
     {0xE0, 0x1D, 0xE0, 0x9D}},
    {"PauseSendsItsWholeSequenceOnThePress",
     {{Event::kDown, SDL_SCANCODE_PAUSE}, {Event::kUp, SDL_SCANCODE_PAUSE}},
     {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5}},
    {"PrintScreenComesWithItsExtraShift",
     {{Event::kDown, SDL_SCANCODE_PRINTSCREEN}, {Event::kUp, SDL_SCANCODE_PRINTSCREEN}},
     {0xE0, 0x2A, 0xE0, 0x37, 0xE0, 0xB7, 0xE0, 0xAA}},
    {"RepeatsOfAHeldKeyAreSentAgain",
     {{Event::kDown, SDL_SCANCODE_UP}, {Event::kRepeat, SDL_SCANCODE_UP}},
     {0xE0, 0x48, 0xE0, 0x48}},
    {"RepeatsOfAPressNeverSeenAreDropped",
     {{Event::kRepeat, SDL_SCANCODE_SPACE}, {Event::kRepeat, SDL_SCANCODE_PAUSE}},
     {}},
    {"LosingTheKeyboardReleasesWhatIsHeld",
     {{Event::kDown, SDL_SCANCODE_RCTRL},
      {Event::kDown, SDL_SCANCODE_A},
      {Event::kDown, SDL_SCANCODE_PRINTSCREEN},
      {Event::kDown, SDL_SCANCODE_B},
      {Event::kUp, SDL_SCANCODE_B},
      {Event::kFocusLost, SDL_SCANCODE_UNKNOWN}},
     {0xE0, 0x1D, 0x1E, 0xE0, 0x2A, 0xE0, 0x37, 0x30, 0xB0,  // the presses, B's release
      0x9E, 0xE0, 0x9D, 0xE0, 0xB7}},  // then in code order: A, right Ctrl, Print Screen
    {"AltEnterBelongsToTheWindow", {{Event::kAltDown, SDL_SCANCODE_RETURN}}, {}},
    {"KeysAPcKeyboardLacksSendNothing",
     {{Event::kDown, SDL_SCANCODE_F13}, {Event::kUp, SDL_SCANCODE_F13}},
     {}},
};

void Push(const Event& e) {
    SDL_Event event{};
    if (e.kind == Event::kFocusLost) {
        event.type = SDL_WINDOWEVENT;
        event.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
        event.window.windowID = SDL_GetWindowID(SdlWindow());
    } else {
        event.type = e.kind == Event::kUp ? SDL_KEYUP : SDL_KEYDOWN;
        event.key.state = e.kind == Event::kUp ? SDL_RELEASED : SDL_PRESSED;
        event.key.repeat = e.kind == Event::kRepeat ? 1 : 0;
        event.key.keysym.scancode = e.key;
        event.key.keysym.mod = e.kind == Event::kAltDown ? KMOD_LALT : KMOD_NONE;
        event.key.windowID = SDL_GetWindowID(SdlWindow());
    }
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
}

class SdlInputTest : public SdlWindowTest, public ::testing::WithParamInterface<InputCase> {
protected:
    void SetUp() override {
        SdlWindowTest::SetUp();
        FrameEnd();  // whatever SDL itself had to say about the new window
        received.clear();
        SetKeyboardVector(RecordingHandler);
    }
};

TEST_P(SdlInputTest, EventsReachTheHandlerAsTheKeyboardsBytes) {
    for (const Event& e : GetParam().events) {
        Push(e);
    }
    FrameEnd();
    EXPECT_EQ(received, GetParam().bytes);
}

INSTANTIATE_TEST_SUITE_P(SdlInput, SdlInputTest, ::testing::ValuesIn(kInputCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SdlWindowTest, ClosingTheWindowEndsTheProgramWithCodeZero) {
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    ASSERT_EQ(SDL_PushEvent(&quit), 1);
    try {
        FrameEnd();
        FAIL() << "the frame end returned";
    } catch (const ProgramExit& exit) {
        EXPECT_EQ(exit.code, 0);
    }
}

}  // namespace
