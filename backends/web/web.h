// What the files of the browser backend share: the page's side of the machine (the
// functions of page_glue.js that the backend calls) and the backend's own state.
#pragma once

#include <emscripten.h>

#include <cstdint>

// A function of the program's that the page's script calls by name (the page's
// program, the tests' read-only exports): kept through the optimiser.
#define ZADER_PAGE_EXPORT EMSCRIPTEN_KEEPALIVE

extern "C" {
// ---- the page (page_glue.js)
// Milliseconds of the emulated clock: time since the program started while the page
// was shown; it stands still while the page is hidden.
double zader_page_clock_ms();
int zader_page_hidden();
// Gives the page back to the browser for `ms` milliseconds (ASYNCIFY: the program
// resumes where it was).
void zader_page_sleep(unsigned ms);
// Gives the page back to the browser for its waiting tasks of any priority, and
// resumes right after them (ASYNCIFY): a fast-forward's pause.
void zader_page_yield();
// Local time of day in centiseconds since midnight.
double zader_page_time_of_day();
// Takes the canvas's 2D context; 0 with a reason in `message` when there is none.
int zader_page_open_canvas(char* message, int size);
void zader_page_close_canvas();
// Shows the rectangle (x, y, w, h) of the 640 x 480 RGBA picture at `rgba`.
void zader_page_show(const uint8_t* rgba, int x, int y, int w, int h);
// The oldest key event not yet taken (kPage... below). The key's DOM name, or the
// touch button's name, goes to `code`; `repeat` is set for the keyboard's repeats of
// a held key.
int zader_page_take_key(char* code, int size, int* repeat);
// The gamepads connected now, at most `max`: for each, kPadStateInts numbers (its
// index, a bit for each pressed button of the standard mapping, the left stick's x
// and y and the right trigger, each of 32767). Returns how many.
int zader_page_pads(int* state, int max);
// The program's phase changed (as zader_test_phase numbers them): the page shows the
// touch buttons of that screen.
void zader_page_phase(int phase);
// A frame has ended: the presses taken in so far are read by the frame that starts.
void zader_page_frame_end();
// The speaker sounds `hz` (0: silence) from `seconds` on the emulated clock, which is
// `held` seconds behind the page's (catching up after the page fell behind the ticks).
void zader_page_tone(int hz, double seconds, double held);
// The file `name` as the browser's storage holds it: its length in bytes, or -1 when
// none is stored (or the storage is switched off); its first `size` bytes go to `text`.
int zader_page_stored_file(const char* name, char* text, int size);
// Stores `length` bytes at `text` as the file `name`, replacing the stored one whole:
// 1 when stored, 0 when the browser refused (its storage full or switched off), the
// stored file then left as it was.
int zader_page_store_file(const char* name, const char* text, int length);
// The program has ended with `code` after a session played (kPageNoReplay) or a replay
// (kPageReplayOver, or kPageReplayStopped when Escape or the page's Stop ended it).
void zader_page_ended(int code, int replay);
// The session's journal in the browser's storage: opened once as the session starts, as
// the device `path` that the program writes (the journals of pages that died removed);
// the bytes written to it so far; removed at the session's end.
void zader_page_journal_open(const char* path);
double zader_page_journal_bytes();
void zader_page_journal_remove();
// The best games (page/best.js): a game that has just ended offered to the ten kept in
// the browser's storage, with its record up to its end (the journal, then `text`): 1
// when kept or not among the ten, 0 when the storage refused it. The record the page
// asks to replay and its game (its length, or -1 for none; the text copied when it fits
// in `size`); a record refused, with the reason.
int zader_page_keep_game(const char* text, int length, const char* score, int level, int number,
                         double frames, const char* at);
int zader_page_replay_text(char* text, int size, int* game);
// The file dropped onto the page that zader_page_check_record checks, `size` bytes of it.
void zader_page_dropped_text(char* text, int size);
void zader_page_replay_refused(const char* reason);
// Says `text` on the page for a few seconds (page.js's notices).
void zader_page_notice(const char* text);
}

// The kinds of event zader_page_take_key returns.
constexpr int kPageNoEvent = 0;
constexpr int kPageKeyDown = 1;
constexpr int kPageKeyUp = 2;
constexpr int kPageLostKeyboard = 3;
constexpr int kPageTouchDown = 4;
constexpr int kPageTouchUp = 5;
constexpr int kPageStopReplay = 6;  // the page's Stop button: a replay ends now

// How the program ended, for zader_page_ended.
constexpr int kPageNoReplay = 0;
constexpr int kPageReplayOver = 1;
constexpr int kPageReplayStopped = 2;

constexpr int kMaxPads = 8;
constexpr int kPadStateInts = 5;

// ---- the backend's own state, between its files
// Takes in the key events that arrived since the last call (web_input.cpp).
void WebTakeKeys();
// Whether the player has asked a replay to stop: the page's Stop button, or Escape
// held now (web_input.cpp).
bool WebReplayStopAsked();
// Forgets held keys: a new screen starts with none (web_input.cpp).
void WebResetKeys();
// Seconds the game's clock is held back, catching up (web_wait.cpp).
double WebHeldSeconds();
// Shows what changed on the screen since the last call (web_video.cpp).
void WebPresent();
