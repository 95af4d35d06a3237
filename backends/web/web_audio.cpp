// The browser backend's speaker: every tone request is handed to the page with the
// time it belongs to, the tick on which the current frame began, and the page
// schedules it on the audio clock (an oscillator's setValueAtTime), so the tones keep
// the frames' spacing whenever the page's script happens to run. The page starts the
// audio on the first key press or click, as browsers require, and keeps it silent
// while it is hidden.

#include "backends/web/web.h"
#include "machine/backend.h"
#include "machine/driver.h"
#include "machine/speaker/tone_schedule.h"

// Nothing to open yet: the page opens its audio itself at the first key press or
// click, the earliest a browser lets it, and the tone sounding then starts with it.
void BackendOpenSpeaker() {}

// The stamp is the one the native speaker places its changes by: the tick on which
// the request's frame began.
void BackendSpeaker(uint16_t hz, uint64_t stamp) {
    if (Driver().FastForward()) {
        return;  // a replay on its way to its game: its clock runs ahead of the page's
    }
    zader_page_tone(hz, StampSeconds(stamp), WebHeldSeconds());
}
