// Audio of the SDL backend: the PC speaker as a band-limited square wave on SDL's
// audio device, opened once at start-up by BackendOpenSpeaker. Each change of tone is
// placed in the stream by machine/speaker/tone_schedule, one fixed delay after the tick
// on which its frame began, on a line that follows the device's own pace; through a
// long silence the callback sleeps until the next tone is asked for. Without a real
// device (none at all, or only SDL's dummy and disk drivers that nobody asked for) the
// game plays silently and its requests cost nothing.

#ifndef _WIN32
#include <dlfcn.h>
#endif

#include <cstdlib>
#include <cstring>

#include "backends/sdl/sdl_parts.h"
#include "machine/backend.h"
#include "machine/speaker/square_synth.h"
#include "machine/speaker/tone_schedule.h"

namespace {

SDL_AudioDeviceID audioDevice = 0;

class AudioClock final : public StreamClock {
public:
    uint64_t Now() override { return RealClock(); }
};

AudioClock audioClock;
// While a device plays. Made and deleted here only, never by the exit handlers: an
// exit() while the audio thread rests in RestWhileSilent (a lost display, a failed
// file) would otherwise destroy the condition variable it waits on, and glibc's
// pthread_cond_destroy waits for that waiter for ever. The process ends with both.
ToneSchedule* toneSchedule = nullptr;
SquareSynth* squareWave = nullptr;

void AudioCallback(void*, Uint8* stream, int length) {
    // A long silence: the device's thread sleeps here (SDL keeps calling a paused
    // device's thread for silence, so pausing it would not let it sleep).
    toneSchedule->RestWhileSilent();
    float* out = reinterpret_cast<float*>(stream);
    const int count = length / static_cast<int>(sizeof(float));
    ScheduledChange changes[32];
    const int n = RenderSpeaker(*toneSchedule, *squareWave, out, count, changes, 32);
    NoteAudioBuffer(*toneSchedule, changes, n);
}

#ifndef _WIN32
// ALSA reports each failed open on stderr: eight lines on a machine without a sound
// card while SDL looks for a device. Its error handler is silenced before SDL opens
// audio, looked up in the process (SDL's own ALSA library) or loaded for the purpose.
extern "C" void QuietAlsaError(const char*, int, const char*, int, const char*, ...) {}

void QuietAlsa() {
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    using SetHandler = int (*)(Handler);
    void* set = dlsym(RTLD_DEFAULT, "snd_lib_error_set_handler");
    if (set == nullptr) {
        if (void* alsa = dlopen("libasound.so.2", RTLD_LAZY)) {  // stays loaded for SDL
            set = dlsym(alsa, "snd_lib_error_set_handler");
        }
    }
    if (set != nullptr) {
        reinterpret_cast<SetHandler>(set)(QuietAlsaError);
    }
}
#else
void QuietAlsa() {}  // Windows has no ALSA
#endif

void OpenAudio() {
    QuietAlsa();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        return;  // no sound device: the game plays silently
    }
    SDL_AudioSpec want{};
    SDL_AudioSpec have{};
    want.freq = 48000;
    want.format = AUDIO_F32SYS;
    want.channels = 1;
    want.samples = 256;
    want.callback = AudioCallback;
    audioDevice = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (audioDevice == 0) {
        return;
    }
    const char* driver = SDL_GetCurrentAudioDriver();
    if (driver != nullptr && std::getenv("SDL_AUDIODRIVER") == nullptr &&
        (std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "disk") == 0)) {
        SDL_CloseAudioDevice(audioDevice);  // no real device: stay silent, spend nothing
        audioDevice = 0;
        return;
    }
    squareWave = new SquareSynth(have.freq);
    toneSchedule = new ToneSchedule(have.freq, have.samples, SquareSynth::kLatency, audioClock);
    StartAudioLog();
    SDL_PauseAudioDevice(audioDevice, 0);
}

bool audioOpened = false;
// While a replay runs at full speed the device is paused and the requests wait: only
// the last one counts when it plays again.
bool audioHeld = false;
uint16_t heldHz = 0;

}  // namespace

void BackendOpenSpeaker() {
    if (!audioOpened) {
        audioOpened = true;
        OpenAudio();
    }
}

void BackendSpeaker(uint16_t hz, uint64_t stamp) {
    heldHz = hz;
    if (toneSchedule != nullptr && !audioHeld) {
        toneSchedule->Request(stamp, hz);
    }
}

void HoldAudio(bool hold) {
    if (audioDevice == 0 || hold == audioHeld) {
        return;
    }
    audioHeld = hold;
    SDL_PauseAudioDevice(audioDevice, hold ? 1 : 0);
    if (!hold) {
        // The clock jumped while the speaker was held: the tone it stands at now, from
        // now, and the schedule finds the device's pace again by itself.
        toneSchedule->Request(RealClock(), heldHz);
    }
}

void CloseAudio() {
    if (toneSchedule != nullptr) {
        toneSchedule->EndRests();  // a resting callback would hold the device's close
    }
    if (audioDevice != 0) {
        SDL_CloseAudioDevice(audioDevice);  // the audio thread has ended when this returns
        audioDevice = 0;
    }
    if (toneSchedule != nullptr) {
        WriteAudioLog(*toneSchedule);
    }
    delete toneSchedule;  // the device's thread has ended: nothing waits on it now
    toneSchedule = nullptr;
    delete squareWave;
    squareWave = nullptr;
    if (audioOpened) {
        audioOpened = false;
        if (SDL_WasInit(SDL_INIT_AUDIO) != 0) {
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
        }
    }
}
