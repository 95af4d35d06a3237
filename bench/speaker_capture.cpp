// zader_speaker_capture: the game's shot sound, played again and again through the real
// SDL backend and SDL's disk audio driver, so that bench/speaker_analyse can time every
// tone of every sweep and look at its spectrum.
//
// Usage: zader_speaker_capture CAPTURE_FILE SHOTS [SILENT_FRAMES]
//
// Each shot is the game's own sound update, frame by frame on the game's frame clock:
// the fifteen tones of the sweep, the silence that ends it, then SILENT_FRAMES silent
// frames (by default 24: 40 frames, 0.515 s, a shot; 100 or more let the audio side
// rest before each shot). Half a second of silence comes first, while the audio
// device settles. The disk driver keeps its own pace (SDL_DISKAUDIODELAY, by default
// one buffer's length in whole milliseconds); the window is SDL's dummy driver.
// SDL_AUDIODRIVER=dummy, if set, plays into SDL's dummy driver instead (nothing is
// captured; the audio log still tells the timing). With ZADER_AUDIO_LOG set the
// backend also logs when each buffer was handed over and where each change of tone
// was placed.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/frame_clock.h"
#include "base/game_state.h"
#include "input/keyboard.h"
#include "machine/machine.h"
#include "platform/speaker.h"
#include "platform/vga.h"
#include "play/sound.h"

namespace {

void PlayFrames(int n) {
    for (int i = 0; i < n; ++i) {
        UpdateSound();
        WaitForTick();
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: %s CAPTURE_FILE SHOTS [SILENT_FRAMES]\n", argv[0]);
        return 2;
    }
    const long shots = std::strtol(argv[2], nullptr, 10);
    const int silent = argc == 4 ? static_cast<int>(std::strtol(argv[3], nullptr, 10)) : 24;
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "disk", 0);
    setenv("SDL_DISKAUDIOFILE", argv[1], 1);
    ResetMachine();
    ClearGameState();
    std::string message;
    if (GraphStart(message) != 0) {
        std::fprintf(stderr, "cannot open the backend: %s\n", message.c_str());
        return 1;
    }
    OpenSpeaker();
    keyboard.Init();
    SetFastClock();
    game.soundOn = true;
    game.soundKeyReleased = true;
    WaitForTick();
    PlayFrames(39);
    for (long shot = 0; shot < shots; ++shot) {
        game.soundEffect = 2;
        game.soundTimer = 15;
        game.soundPitch = 10000.0;
        PlayFrames(16 + silent);
    }
    keyboard.Done();
    GraphClose();
    std::printf("%ld shots captured in %s\n", shots, argv[1]);
    return 0;
}
