// What the files of the SDL backend share among themselves (video.cpp, audio.cpp,
// input.cpp, timing.cpp, measure.cpp, status.cpp). Private to backends/sdl/: the machine reaches
// the backend only through machine/backend.h.
#pragma once

#include <SDL2/SDL.h>

#include <cstdint>

class ToneSchedule;
struct ScheduledChange;

// ---- video.cpp: the window and its picture

// The game's window; nullptr while none is open.
SDL_Window* SdlWindow();

// Shows what changed in the framebuffer since the last present.
void PresentScreen();

// The window lost what it showed (another window lay over it, and no compositor keeps
// its picture): the next present shows all of it.
void RepaintWindow();

// Alt+Enter: between a window and the whole desktop.
void ToggleFullscreen();

// ---- input.cpp: events to key bytes

// No key is held (a new window has the keyboard).
void ResetInput();

// Takes in every event waiting: key bytes to the keyboard handler, the window's own
// events to the window. Called only from the waits.
void PumpEvents();

// The same at a frame's end, where most frames have nothing new: on X, when nothing
// but the completions of the window's own updates has come, SDL's pump is left out
// (for eight frames in a row at most). True when it ran.
bool TakeInFrameEvents();

// ---- audio.cpp: the speaker

// Closes the sound device, if open.
void CloseAudio();
// Holds the speaker silent (`hold`), or lets it play again on a fresh schedule.
void HoldAudio(bool hold);

// ---- timing.cpp: the clock

// A span of timer input clocks in nanoseconds.
int64_t ClockToNanoseconds(uint64_t clock);

// The clock as it runs, for the speaker and the measurements; the machine's own,
// BackendClock(), moves on only in the waits.
uint64_t RealClock();

// ---- measure.cpp: the measurement logs, off unless their variable is set
//
// ZADER_FRAME_LOG: the clock of every frame end, in nanoseconds, one a line.
// ZADER_LATENCY_LOG: each key press as two real-time clocks in nanoseconds, when the
// key table received it and when the first picture of the frame that read it was
// shown.
// ZADER_AUDIO_LOG: every audio buffer (its first sample, when it was asked for) and
// every change of tone (its stamp, the sample where it is heard, the tone), with the
// count of changes placed late, of the times the device's pace was lost and of the
// rests through silences (with the longest wake from one), for bench/speaker_analyse.
// All are kept in memory and written when the program ends. When off, each hook
// below costs one test of a flag.

struct MeasurementLogs {
    bool frames;
    bool latency;
    bool audio;
};
extern MeasurementLogs measuring;

// Reads the variables; called when the window opens.
void StartMeasurementLogs();
// Writes the logs that are on and turns them off.
void WriteMeasurementLogs();

// Reads ZADER_AUDIO_LOG; called when the sound device opens.
void StartAudioLog();
// Writes the audio log, if on, with the schedule's counts; called when the device has
// closed.
void WriteAudioLog(const ToneSchedule& schedule);

void LogFrameEnd();
void LogAudioBuffer(const ToneSchedule& schedule, const ScheduledChange* changes, int count);
void LogPressTakenIn();
void LogPressesShown();
void LogFrameStarts();

// A frame ends (before its last events are taken in).
inline void NoteFrameEnd() {
    if (measuring.frames) {
        LogFrameEnd();
    }
}

// A new press (not a repeat) has reached the key table.
inline void NotePressTakenIn() {
    if (measuring.latency) {
        LogPressTakenIn();
    }
}

// The picture of the frame being drawn is on the screen, or that frame has nothing
// to show.
inline void NotePressesShown() {
    if (measuring.latency) {
        LogPressesShown();
    }
}

// A frame starts: it is the one that reads the presses taken in so far.
inline void NoteFrameStarts() {
    if (measuring.latency) {
        LogFrameStarts();
    }
}

// An audio buffer has been rendered with these changes of tone in it (audio thread).
inline void NoteAudioBuffer(const ToneSchedule& schedule, const ScheduledChange* changes,
                            int count) {
    if (measuring.audio) {
        LogAudioBuffer(schedule, changes, count);
    }
}

// ---- status.cpp: the window's status for the tests, off unless its variable is set
//
// ZADER_STATUS_FILE: a file rewritten (a new one renamed over it) at every wait poll and
// frame end with one JSON line: the notes so far ("beat"), the frames ended, the wait
// polls, the phase, the games ended, the key presses and releases the window took in
// (Alt+Enter, F12 and a replay's keys too), whether a replay presses the keys and runs
// at full speed, and the window's size. While a replay runs at full speed, only every
// 256th note is written. When off, each hook costs one test of a flag.

extern bool reportingStatus;

// Reads the variable; called when the window opens.
void StartStatus();
void CountKeyEvent();
void WriteStatus();

// A wait has taken in its events and shown the screen, or a frame has ended.
inline void NoteStatus() {
    if (reportingStatus) {
        WriteStatus();
    }
}

// A key press (not a repeat) or release has come from SDL.
inline void NoteKeyEvent() {
    if (reportingStatus) {
        CountKeyEvent();
    }
}
