// Gamepads through the real SDL backend, with SDL's virtual joysticks (so no device is
// needed): each button and direction reaches the key table as the scan code of the
// control it stands for, a stick counts only beyond its dead zone, a code stays down
// while the keyboard or any pad holds it, and a pad that is unplugged releases what
// it held. The backend takes pad events in at every wait poll, as it does keys.

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "backends/sdl/sdl_parts.h"  // SDL, as the backend sees it
#include "base/frame_clock.h"
#include "base/game_state.h"
#include "input/keyboard.h"
#include "machine/machine.h"
#include "platform/controls.h"
#include "platform/vga.h"
#include "platform/wait.h"
#include "tests/sdl/virtual_pad.h"

namespace {

// The seven controls, each its own code, none of them a code a pad uses otherwise.
constexpr ControlCodes kControls = {30, 32, 57, 17, 31, 49, 28};
constexpr int kEscape = 1;
constexpr int kF1 = 59;

class Gamepad : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        // The dummy driver's window never has the keyboard focus, without which SDL
        // holds the pads' events back.
        setenv("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1", 1);
        ResetMachine();
        ClearGameState();
        std::string message;
        ASSERT_EQ(GraphStart(message), 0) << message;
        keyboard.Init();
        SetFastClock();  // a poll lasts one 12.9 ms tick
        HandControlCodes(kControls);
    }

    void TearDown() override {
        for (SDL_Joystick* pad : pads_) {
            SDL_JoystickClose(pad);
        }
        keyboard.Done();
        GraphClose();
    }

    // Plugs in a virtual pad with a game controller's buttons and axes.
    SDL_Joystick* Plug() {
        SDL_Joystick* pad = PlugVirtualPad();
        pads_.push_back(pad);
        Poll();  // the backend hears of it and opens it
        return pad;
    }

    void Unplug(SDL_Joystick* pad) {
        const SDL_JoystickID id = SDL_JoystickInstanceID(pad);
        for (int i = 0; i < SDL_NumJoysticks(); ++i) {
            if (SDL_JoystickGetDeviceInstanceID(i) == id) {
                ASSERT_EQ(SDL_JoystickDetachVirtual(i), 0) << SDL_GetError();
            }
        }
        Poll();
    }

    // One poll of the key wait: the backend takes in what happened meanwhile.
    static void Poll() {
        WaitHook(WaitReason::Key);
        WaitHook(WaitReason::Key);
    }

    static std::set<int> DownCodes() {
        std::set<int> down;
        for (int code = 0; code < 256; ++code) {
            if (keyDown[code] != 0) {
                down.insert(code);
            }
        }
        return down;
    }

    static void Key(SDL_Scancode key, bool down) {
        SDL_Event event{};
        event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        event.key.keysym.scancode = key;
        event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        SDL_PushEvent(&event);
        Poll();
    }

    std::vector<SDL_Joystick*> pads_;
};

// One way of the pad to press a key: a button, or an axis moved to a value.
struct Press {
    const char* name;
    bool axis;
    int which;
    int value;
    int code;  // -1: nothing is pressed
    Phase phase = Phase::Play;
};

class GamepadPress : public Gamepad, public ::testing::WithParamInterface<Press> {};

// A trigger reads 0 to 32767 on the controller from a joystick axis of -32768 to
// 32767; a stick reads the axis as it is.
Sint16 RawAxis(int axis, int value) {
    const bool trigger =
        axis == SDL_CONTROLLER_AXIS_TRIGGERLEFT || axis == SDL_CONTROLLER_AXIS_TRIGGERRIGHT;
    return static_cast<Sint16>(trigger ? 2 * value - 32768 : value);
}

TEST_P(GamepadPress, ReachesTheKeyTableAsItsControlAndLetsGo) {
    const Press& press = GetParam();
    SetPhase(press.phase);
    SDL_Joystick* pad = Plug();
    if (press.axis) {
        SDL_JoystickSetVirtualAxis(pad, press.which, RawAxis(press.which, press.value));
    } else {
        SDL_JoystickSetVirtualButton(pad, press.which, 1);
    }
    Poll();
    const std::set<int> expected = press.code < 0 ? std::set<int>{} : std::set<int>{press.code};
    EXPECT_EQ(DownCodes(), expected);
    if (press.axis) {
        SDL_JoystickSetVirtualAxis(pad, press.which, RawAxis(press.which, 0));
    } else {
        SDL_JoystickSetVirtualButton(pad, press.which, 0);
    }
    Poll();
    EXPECT_EQ(DownCodes(), std::set<int>{});
}

const Press kPresses[] = {
    {"AFires", false, SDL_CONTROLLER_BUTTON_A, 1, kControls.fire},
    {"BJumpsToHyperspace", false, SDL_CONTROLLER_BUTTON_B, 1, kControls.hyperspace},
    {"XForcesTheNextShip", false, SDL_CONTROLLER_BUTTON_X, 1, kControls.nextShip},
    {"StartStartsANewGame", false, SDL_CONTROLLER_BUTTON_START, 1, kControls.newGame},
    {"BackOpensTheHelpScreen", false, SDL_CONTROLLER_BUTTON_BACK, 1, kF1},
    {"DpadLeftRotatesLeft", false, SDL_CONTROLLER_BUTTON_DPAD_LEFT, 1, kControls.rotateLeft},
    {"DpadRightRotatesRight", false, SDL_CONTROLLER_BUTTON_DPAD_RIGHT, 1, kControls.rotateRight},
    {"DpadUpThrusts", false, SDL_CONTROLLER_BUTTON_DPAD_UP, 1, kControls.thrust},
    {"DpadDownDoesNothing", false, SDL_CONTROLLER_BUTTON_DPAD_DOWN, 1, -1},
    {"YDoesNothing", false, SDL_CONTROLLER_BUTTON_Y, 1, -1},
    {"StickLeftRotatesLeft", true, SDL_CONTROLLER_AXIS_LEFTX, -20000, kControls.rotateLeft},
    {"StickRightRotatesRight", true, SDL_CONTROLLER_AXIS_LEFTX, 20000, kControls.rotateRight},
    {"StickUpThrusts", true, SDL_CONTROLLER_AXIS_LEFTY, -20000, kControls.thrust},
    {"StickDownDoesNothing", true, SDL_CONTROLLER_AXIS_LEFTY, 20000, -1},
    {"StickInsideTheDeadZoneDoesNothing", true, SDL_CONTROLLER_AXIS_LEFTX, -7000, -1},
    {"RightTriggerThrusts", true, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 20000, kControls.thrust},
    {"RightTriggerBarelyPressedDoesNothing", true, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 5000, -1},
    {"LeftTriggerDoesNothing", true, SDL_CONTROLLER_AXIS_TRIGGERLEFT, 20000, -1},
    {"BOnTheHelpScreenClosesIt", false, SDL_CONTROLLER_BUTTON_B, 1, kEscape, Phase::Help},
    {"BackOnTheHelpScreenClosesIt", false, SDL_CONTROLLER_BUTTON_BACK, 1, kEscape, Phase::Help},
    {"AOnTheHelpScreenIsTheFireKey", false, SDL_CONTROLLER_BUTTON_A, 1, kControls.fire,
     Phase::Help},
};

INSTANTIATE_TEST_SUITE_P(, GamepadPress, ::testing::ValuesIn(kPresses),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Gamepad, ARedefinedControlMovesWithItsButton) {
    SDL_Joystick* pad = Plug();
    ControlCodes redefined = kControls;
    redefined.fire = 44;
    HandControlCodes(redefined);
    SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_A, 1);
    Poll();
    EXPECT_EQ(DownCodes(), std::set<int>{44});
    // Redefined again while held: the release still lets go of what it pressed.
    HandControlCodes(kControls);
    SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_A, 0);
    Poll();
    EXPECT_EQ(DownCodes(), std::set<int>{});
}

TEST_F(Gamepad, ACodeStaysDownWhileTheKeyboardOrAPadHoldsIt) {
    SDL_Joystick* pad = Plug();
    Key(SDL_SCANCODE_SPACE, true);  // the fire key, 57
    SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_A, 1);
    Poll();
    Key(SDL_SCANCODE_SPACE, false);
    EXPECT_EQ(DownCodes(), std::set<int>{57}) << "the pad still holds it";
    Key(SDL_SCANCODE_SPACE, true);
    SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_A, 0);
    Poll();
    EXPECT_EQ(DownCodes(), std::set<int>{57}) << "the keyboard still holds it";
    Key(SDL_SCANCODE_SPACE, false);
    EXPECT_EQ(DownCodes(), std::set<int>{});
}

TEST_F(Gamepad, TwoPadsHoldTheSameCodeUntilBothLetGo) {
    SDL_Joystick* first = Plug();
    SDL_Joystick* second = Plug();
    SDL_JoystickSetVirtualButton(first, SDL_CONTROLLER_BUTTON_A, 1);
    SDL_JoystickSetVirtualButton(second, SDL_CONTROLLER_BUTTON_A, 1);
    SDL_JoystickSetVirtualButton(second, SDL_CONTROLLER_BUTTON_X, 1);
    Poll();
    EXPECT_EQ(DownCodes(), (std::set<int>{kControls.fire, kControls.nextShip}));
    SDL_JoystickSetVirtualButton(first, SDL_CONTROLLER_BUTTON_A, 0);
    Poll();
    EXPECT_EQ(DownCodes(), (std::set<int>{kControls.fire, kControls.nextShip}));
    SDL_JoystickSetVirtualButton(second, SDL_CONTROLLER_BUTTON_A, 0);
    Poll();
    EXPECT_EQ(DownCodes(), std::set<int>{kControls.nextShip});
}

TEST_F(Gamepad, AnUnpluggedPadReleasesWhatItHeld) {
    SDL_Joystick* kept = Plug();
    SDL_Joystick* unplugged = Plug();
    SDL_JoystickSetVirtualButton(kept, SDL_CONTROLLER_BUTTON_START, 1);
    SDL_JoystickSetVirtualButton(unplugged, SDL_CONTROLLER_BUTTON_START, 1);
    SDL_JoystickSetVirtualButton(unplugged, SDL_CONTROLLER_BUTTON_A, 1);
    SDL_JoystickSetVirtualAxis(unplugged, SDL_CONTROLLER_AXIS_LEFTX, -30000);
    Poll();
    EXPECT_EQ(DownCodes(),
              (std::set<int>{kControls.newGame, kControls.fire, kControls.rotateLeft}));
    Unplug(unplugged);
    EXPECT_EQ(DownCodes(), std::set<int>{kControls.newGame}) << "the other pad holds Start";
    Unplug(kept);
    EXPECT_EQ(DownCodes(), std::set<int>{});
}

TEST_F(Gamepad, APadPluggedInLaterWorks) {
    Poll();
    Poll();
    SDL_Joystick* pad = Plug();
    SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_B, 1);
    Poll();
    EXPECT_EQ(DownCodes(), std::set<int>{kControls.hyperspace});
}

}  // namespace
