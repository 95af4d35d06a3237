// Sound effects: the S toggle, and one speaker tone per frame of play for the effect
// the other routines have requested.

#include "play/sound.h"

#include <cmath>

#include "base/game_defs.h"
#include "base/game_state.h"
#include "input/keyboard.h"
#include "platform/runtime.h"
#include "platform/speaker.h"

namespace {

// A pitch to whole hertz, halves to even, as the speaker takes it.
void SoundPitch(double hz) {
    Sound(static_cast<uint16_t>(static_cast<int64_t>(std::nearbyint(hz))));
}

void PlayThrust() {
    // The ship asks again on every frame the key is held, but only from silence, so
    // the rumble sounds on every other frame.
    if (game.soundTimer == 0) {
        NoSound();
        game.soundEffect = kSoundNone;
        return;
    }
    game.soundTimer = 0;
    if (Random(5) == 0) {
        NoSound();
    } else {
        Sound(static_cast<uint16_t>(Random(50) + 60));
    }
}

void PlayShot() {
    if (game.soundTimer == 0) {
        NoSound();
        game.soundEffect = kSoundNone;
        return;
    }
    game.soundTimer = game.soundTimer - 1;
    SoundPitch(game.soundPitch);
    game.soundPitch = game.soundPitch * 0.7;  // a falling sweep, 30 % lower each frame
}

void PlayBoulderBroken() {
    if (game.soundTimer == 0) {
        NoSound();
        game.soundEffect = kSoundNone;
        return;
    }
    game.soundTimer = game.soundTimer - 1;
    // The noise band narrows as the counter runs down; tones of 18 Hz or less are
    // lost in the speaker and the last tone goes on.
    Sound(static_cast<uint16_t>(Random(static_cast<int16_t>(game.soundTimer + 70))));
}

void PlaySiren(double factor, double top, double restart) {
    game.soundPitch = game.soundPitch * factor;
    if (game.soundPitch > top) {
        game.soundPitch = restart;
    }
    // From a pitch of 0 (no shot yet in this run) the siren stays at 0: silent.
    SoundPitch(game.soundPitch);
}

void PlayExplosion() {
    if (game.soundTimer >= 100) {
        game.soundEffect = kSoundNone;
        NoSound();
        return;
    }
    game.soundTimer = game.soundTimer + 1;
    if (Random(10) == 0) {
        NoSound();
    } else {
        Sound(static_cast<uint16_t>(Random(static_cast<int16_t>(200 - game.soundTimer))));
    }
}

}  // namespace

void UpdateSound() {
    if (keyboard.IsDown(kKeyS)) {
        if (game.soundKeyReleased) {
            game.soundOn = !game.soundOn;
        }
        if (!game.soundOn) {
            NoSound();
        }
        // Held or just pressed, S always drops the current effect, so nothing
        // requested while sound was off is played when it comes back on.
        game.soundEffect = kSoundNone;
        game.soundKeyReleased = false;
    } else {
        game.soundKeyReleased = true;
    }
    if (!game.soundOn) {
        return;
    }
    switch (game.soundEffect) {
        case kSoundNone: NoSound(); break;
        case kSoundThrust: PlayThrust(); break;
        case kSoundShot: PlayShot(); break;
        case kSoundBoulderBroken: PlayBoulderBroken(); break;
        case kSoundLargeSiren: PlaySiren(1.05, 3500.0, 1500.0); break;  // 5 % a frame
        case kSoundSmallSiren: PlaySiren(1.1, 5000.0, 2500.0); break;   // 10 % a frame
        case kSoundExplosion: PlayExplosion(); break;
        default: break;  // no such effect is ever requested: the speaker keeps its state
    }
}
