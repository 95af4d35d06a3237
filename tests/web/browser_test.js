// The page in a real headless Chromium: what it shows, hears and stores, read from
// the canvas, the audio graph, the browser's storage and the program's read-only
// test exports. Times are checked on the emulated clock, never on the wall clock:
// rates in real seconds belong to bench/web_bench.js.
'use strict';

const {test, before, after} = require('node:test');
const assert = require('node:assert/strict');
const d = require('./page_driver.js');

const shared = d.sharedSession(before, after);
const open = shared.open;

// The default settings: fire Space, rotate with the arrows, colour mode.
const kSpace = 57;
const kLeft = 203;
const kRight = 205;
const kEnter = 28;

test('Page/TitleShowsTheSimsFramebufferAndEndsOnTheSameTickWithNoFrameSkipped', async () => {
  const sim = d.runSim('ms 1000\nraw title.raw\ndump palette\nframes 1\ndump lastTick\nquit\n');
  assert.equal(sim.status, 0, sim.stderr);
  const raw = sim.files['title.raw'];
  assert.equal(raw.length, 640 * 480);
  const palette = sim.lines[0].fields.palette;
  const lastTick = sim.lines[1].fields.lastTick;

  const {page} = await open();
  // Keys of the browser are the game's while the page is shown; during the title
  // the game does not read them yet.
  await page.evaluate(() => {
    window.prevented = {};
    window.addEventListener('keydown', (e) => {
      window.prevented[e.code] = e.defaultPrevented;
    });
  });
  await d.waitForPhase(page, 0);
  for (const key of ['ArrowUp', 'ArrowDown', 'ArrowLeft', 'ArrowRight', 'Space', 'F1', 'Tab',
                     'Backspace']) {
    await page.keyboard.press(key);
  }
  await page.waitForFunction(() => Module._zader_test_clock() > 1193182 * 0.5);
  const title = await page.evaluate((rawText, pal) => {
    const expected = Uint8Array.from(atob(rawText), (c) => c.charCodeAt(0));
    const level = (v) => (v << 2) | (v >> 4);
    const shown = zaderTest.pixels();
    let wrong = 0;
    let first = null;
    for (let i = 0; i < expected.length; ++i) {
      const rgb = pal[expected[i]].map(level);
      const at = i * 4;
      if (shown[at] !== rgb[0] || shown[at + 1] !== rgb[1] || shown[at + 2] !== rgb[2] ||
          shown[at + 3] !== 255) {
        first = first || [i % 640, Math.floor(i / 640)];
        ++wrong;
      }
    }
    return {wrong, first, lit: expected.filter((v) => v !== 0).length};
  }, raw.toString('base64'), palette);
  assert.ok(title.lit > 1000, 'the sim drew the title');
  assert.equal(title.wrong, 0, `canvas pixels differ from the sim's, first at ${title.first}`);
  assert.deepEqual(await page.evaluate(() => window.prevented),
                   {ArrowUp: true, ArrowDown: true, ArrowLeft: true, ArrowRight: true,
                    Space: true, F1: true, Tab: true, Backspace: true});

  await d.waitForPhase(page, 1);
  // Repeats of a key held since before the page heard its press are not a press.
  const unseen = await d.keyBytes(page);
  await page.evaluate(() => window.dispatchEvent(
      new KeyboardEvent('keydown', {code: 'ArrowLeft', key: 'ArrowLeft', repeat: true})));
  await d.waitFramesMore(page, 3);
  assert.equal(await page.evaluate((k) => Module._zader_test_key_down(k), kLeft), 0,
               'a repeat of a press the game never saw');
  assert.equal(await d.keyBytes(page), unseen, 'the unseen repeat sent nothing');
  await page.keyboard.down('ArrowLeft');
  await d.waitForKey(page, kLeft, true);
  // The repeat sends the make code again, as a PC keyboard does.
  const seen = await d.keyBytes(page);
  await page.keyboard.down('ArrowLeft');
  await d.waitForKeyBytes(page, seen, 5000);
  assert.equal(await d.keyBytes(page), seen + 2, 'a repeat keeps a seen key down: E0 4B');
  assert.equal(await page.evaluate((k) => Module._zader_test_key_down(k), kLeft), 1,
               'a repeat keeps a seen key down');
  await page.keyboard.up('ArrowLeft');
  await d.waitForFrames(page, 160);
  const frames = await page.evaluate(() => {
    const n = Module._zader_test_frames();
    const list = [];
    for (let i = 0; i < n; ++i) {
      list.push({tick: Module._zader_test_frame_tick(i),
                 bios: Module._zader_test_frame_bios_ticks(i)});
    }
    return {list, clock: Module._zader_test_clock(), divisor: Module._zader_test_divisor()};
  });
  assert.equal(frames.divisor, d.kFastDivisor);
  assert.equal(frames.list[0].bios & 0xFF, lastTick, 'the title ends on the same tick');
  // Frame 0, the title's last, began on a tick of the BIOS rate; the fast timer was
  // loaded after it, and its first tick began frame 1.
  const first = frames.list[1].tick - frames.list[0].tick;
  assert.ok(first > d.kFastDivisor && first <= 65536 + d.kFastDivisor,
            `frame 1 began ${first} clocks after frame 0`);
  for (let i = 1; i < frames.list.length; ++i) {
    assert.equal(frames.list[i].bios - frames.list[i - 1].bios, 1, `frame ${i} skipped a tick`);
    if (i >= 2) {
      assert.equal(frames.list[i].tick - frames.list[i - 1].tick, d.kFastDivisor,
                   `frame ${i} began off the tick after frame ${i - 1}`);
    }
  }
  const behind = frames.clock - frames.list[frames.list.length - 1].tick;
  assert.ok(behind >= 0 && behind < 2 * d.kFastDivisor, `the frames lag the clock by ${behind}`);
});

// The browser now and then keeps the page's script from running for a few ticks (it
// holds the page's timers back while it handles touches): the game's clock is held to
// the tick that was due and catches up, no frame lost.
test('Page/APageHeldUpForAFewTicksLosesNoFrameAndCatchesUp', async () => {
  const {page} = await open();
  await d.waitForPhase(page, 1);
  await d.waitForFrames(page, 215);
  const from = await page.evaluate(() => Module._zader_test_frames());
  for (const ms of [30, 45, 60]) {  // two, three and four ticks
    await page.evaluate((t) => {
      const end = performance.now() + t;
      while (performance.now() < end) {
        // the page's script busy: no timer, no message of the worker runs
      }
    }, ms);
    await d.waitFramesMore(page, 20);
  }
  const frames = await page.evaluate((start) => {
    const to = Module._zader_test_frames();
    const list = [];
    for (let i = start; i < to; ++i) {
      list.push({tick: Module._zader_test_frame_tick(i), end: Module._zader_test_frame_end(i),
                 bios: Module._zader_test_frame_bios_ticks(i)});
    }
    return list;
  }, from);
  let mostLate = 0;
  for (let i = 1; i < frames.length; ++i) {
    assert.equal(frames[i].bios - frames[i - 1].bios, 1, `frame ${from + i} skipped a tick`);
    assert.equal(frames[i].tick - frames[i - 1].tick, d.kFastDivisor,
                 `frame ${from + i} began off the tick after frame ${from + i - 1}`);
    mostLate = Math.max(mostLate, frames[i].end - frames[i].tick);
  }
  // The frames after a hold-up came late on the page's clock, and the last ones on time.
  assert.ok(mostLate > 2 * d.kFastDivisor, `the frames were at most ${mostLate} clocks late`);
  const last = frames[frames.length - 1];
  assert.ok(last.end - last.tick < d.kFastDivisor,
            `the last frame came ${last.end - last.tick} clocks after its tick`);
});

test('Page/KeysTurnFireColourTheBouldersAndAreReleasedWhenThePageLosesTheKeyboard',
     async () => {
  const {page} = await open();
  await d.waitForPhase(page, 1, 30000);
  // The first wave comes at frame 201; the ship appears at the centre.
  await d.waitForFrames(page, 215);
  const ship = [290, 210, 350, 270];
  await page.waitForFunction((b) => zaderTest.lit(...b) > 10, {}, ship);
  assert.ok(await page.evaluate(() => zaderTest.coloured()) > 0, 'colour mode from the start');

  await d.tap(page, 'KeyB');
  await page.waitForFunction(() => zaderTest.coloured() === 0, {polling: 20, timeout: 2000});
  await d.tap(page, 'KeyC');
  await page.waitForFunction(() => zaderTest.coloured() > 0, {polling: 20, timeout: 2000});
  // While the game sleeps the canvas is its framebuffer through its palette, in
  // every colour it uses.
  const mismatch = await page.evaluate(() => {
    const pixels = HEAPU8.subarray(Module._zader_test_pixels());
    const dac = HEAPU8.subarray(Module._zader_test_dac());
    const level = (v) => (v << 2) | (v >> 4);
    const shown = zaderTest.pixels();
    const colours = new Set();
    for (let i = 0; i < 640 * 480; ++i) {
      const c = pixels[i];
      colours.add(c);
      for (let k = 0; k < 3; ++k) {
        if (shown[i * 4 + k] !== level(dac[c * 3 + k])) {
          return `pixel ${i % 640},${Math.floor(i / 640)} colour ${c}`;
        }
      }
    }
    return colours.size;
  });
  assert.ok(mismatch >= 4, `canvas and framebuffer differ: ${mismatch}`);

  const before = await page.evaluate((b) => zaderTest.box(...b), ship);
  await page.keyboard.down('ArrowLeft');
  await d.waitForKey(page, kLeft, true);
  await d.waitFramesMore(page, 10);
  await page.keyboard.up('ArrowLeft');
  await d.waitForKey(page, kLeft, false);
  await d.waitFramesMore(page, 2);
  assert.notEqual(await page.evaluate((b) => zaderTest.box(...b), ship), before,
                  'the ship turned');

  assert.deepEqual(await page.evaluate((b) => zaderTest.plusSigns(...b), ship), []);
  await page.keyboard.down('Space');
  await page.waitForFunction((k) => Module._zader_test_key_down(k) === 1, {}, kSpace);
  await page.keyboard.up('Space');
  await page.waitForFunction((b) => zaderTest.plusSigns(...b).length > 0,
                             {polling: 5, timeout: 2000}, ship);

  // A key held while the page loses the keyboard does not stay down.
  await page.keyboard.down('ArrowRight');
  await page.waitForFunction((k) => Module._zader_test_key_down(k) === 1, {}, kRight);
  await page.evaluate(() => window.dispatchEvent(new Event('blur')));
  await page.waitForFunction((k) => Module._zader_test_key_down(k) === 0, {timeout: 1000},
                             kRight);
  await page.keyboard.up('ArrowRight');

  // Alt+Enter is the page's: full screen, and the game never sees the Enter.
  await page.keyboard.down('AltLeft');
  await page.keyboard.down('Enter');
  await page.waitForFunction(() => document.fullscreenElement !== null, {timeout: 2000});
  assert.equal(await page.evaluate((k) => Module._zader_test_key_down(k), kEnter), 0);
  await page.keyboard.up('Enter');
  await page.keyboard.up('AltLeft');
  await page.click('#fullscreen');
  await page.waitForFunction(() => document.fullscreenElement === null, {timeout: 2000});
});

test('Page/AShotsSweepIsScheduledOnTheOscillatorAtItsTicksAndPitches', async () => {
  // The sweep as the sim plays it: sound on, then fire.
  let script = 'frames 215\ndown 31\nframes 2\nup 31\nframes 2\ndown 57\n';
  for (let i = 0; i < 20; ++i) {
    script += 'frames 1\ndump speakerHz\n';
  }
  const sim = d.runSim(script + 'quit\n');
  assert.equal(sim.status, 0, sim.stderr);
  const simTones = sim.lines.filter((l) => l.fields).map((l) => l.fields.speakerHz);
  const sweep = simTones.slice(0, simTones.indexOf(0));
  assert.equal(sweep.length, 15, `the sim's sweep: ${simTones}`);

  const {page} = await open({
    beforeLoad: () => {
      window.audioCalls = [];
      const original = AudioParam.prototype.setValueAtTime;
      AudioParam.prototype.setValueAtTime = function(value, time) {
        window.audioCalls.push({param: this, value, time});
        return original.call(this, value, time);
      };
    },
  });
  await d.waitForPhase(page, 1);
  await d.waitForFrames(page, 215);
  await d.tap(page, 'KeyS');
  await d.waitFramesMore(page, 2);
  const from = await page.evaluate(() => Module.zaderPage.toneLog.length);
  await page.keyboard.down('Space');
  await d.waitForKey(page, kSpace, true);
  await d.waitFramesMore(page, 20);  // the sweep's 15 ticks and its silence
  await page.keyboard.up('Space');
  const heard = await page.evaluate((start) => {
    const audio = Module.zaderPage.audio;
    return {
      requests: Module.zaderPage.toneLog.slice(start),
      oscillator: audio === null ? null : window.audioCalls
          .filter((c) => c.param === audio.oscillator.frequency)
          .map((c) => ({value: c.value, time: c.time})),
      state: audio === null ? 'none' : audio.context.state,
    };
  }, from);
  assert.notEqual(heard.oscillator, null, 'a key press started the audio');
  const first = heard.requests.findIndex((r) => r.hz === sweep[0]);
  assert.ok(first >= 0, `the sweep was requested: ${JSON.stringify(heard.requests)}`);
  const requests = heard.requests.slice(first, first + 16);
  assert.deepEqual(requests.map((r) => r.hz), sweep.concat([0]), 'pitches as in the sim');
  for (let i = 1; i < requests.length; ++i) {
    assert.ok(Math.abs(requests[i].seconds - requests[i - 1].seconds - d.kTickSeconds) < 1e-9,
              `tone ${i} is one tick after tone ${i - 1}`);
  }
  // Each request is on the oscillator at its time on the audio clock, the two
  // clocks a fixed distance apart.
  for (const r of requests.slice(0, 15)) {
    const call = heard.oscillator.find((c) => c.time === r.at);
    assert.ok(call, `tone ${r.hz} at ${r.at} on the oscillator`);
    assert.equal(Math.round(call.value), r.hz);
    assert.ok(Math.abs(r.at - r.seconds - (requests[0].at - requests[0].seconds)) < 1e-9,
              'one offset between the clocks');
  }
});

test('Page/SettingsSavedOnTheHelpScreenSurviveAReload', async () => {
  const {page} = await open();
  await d.waitForPhase(page, 1);
  await d.tap(page, 'F1');
  await d.waitForPhase(page, 3);
  await d.tap(page, 'Equal');  // three ships per game become four
  await d.tap(page, 'KeyS');
  await page.waitForFunction(() => localStorage.getItem('zader.zaderdata') !== null,
                             {timeout: 5000});
  assert.equal(await page.evaluate(() => localStorage.getItem('zader.zaderdata')),
               '203\r\n205\r\n57\r\n200\r\n208\r\n49\r\n28\r\n4\r\n1\r\n');

  await page.reload();
  await d.waitForPhase(page, 1);
  await d.tap(page, 'F1');
  await d.waitForPhase(page, 3);
  // The help screen's row of ships: the fourth is drawn, the fifth is not.
  await page.waitForFunction(() => zaderTest.lit(288, 195, 312, 226) > 5, {timeout: 5000});
  assert.equal(await page.evaluate(() => zaderTest.lit(318, 195, 342, 226)), 0);
});

// A save the browser refuses: the run-time error of a failed save on disk, and the
// stored settings (or none) exactly as they were.
const kFailedStores = [
  {name: 'NothingStoredAndTheStorageFull', before: null, storage: 'full',
   buttons: 'Start again'},
  {name: 'EarlierSettingsStoredAndTheStorageFull',
   before: '75\r\n77\r\n57\r\n72\r\n80\r\n49\r\n28\r\n5\r\n0\r\n', storage: 'full',
   buttons: 'Restore the default settingsStart again'},
  {name: 'TheStorageSwitchedOff', before: null, storage: 'off', buttons: 'Start again'},
];

for (const c of kFailedStores) {
  test(`Page/AFailedStoreKeepsTheOldSettingsAndShowsTheRunTimeError/${c.name}`, async () => {
    const {page} = await open();
    if (c.before !== null) {
      await page.evaluate((text) => localStorage.setItem('zader.zaderdata', text), c.before);
    }
    await page.evaluateOnNewDocument(c.storage === 'full' ? () => {
      Storage.prototype.setItem = function() {
        throw new DOMException('the storage is full', 'QuotaExceededError');
      };
    } : () => {
      // As a browser that blocks the site's storage: every use of it throws.
      window.realStorage = window.localStorage;
      Object.defineProperty(window, 'localStorage', {get() {
        throw new DOMException('the storage is switched off', 'SecurityError');
      }});
    });
    await page.reload();
    await d.waitForPhase(page, 1);
    await d.tap(page, 'F1');
    await d.waitForPhase(page, 3);
    await d.tap(page, 'KeyS');
    await page.waitForFunction(
        () => document.getElementById('stage').classList.contains('text'), {timeout: 10000});
    assert.equal(await d.shownText(page),
                 'Runtime error 101: cannot write zaderdata: disk write error; zaderdata is unchanged\n' +
                 c.buttons);
    assert.equal(await page.evaluate(() => (window.realStorage || localStorage)
                                                .getItem('zader.zaderdata')), c.before);
  });
}

// Stored settings that do not load: the page shows the run-time error the sim gives for
// the same file, and a button that puts the default settings back.
const kBadStoredSettings = [
  {name: 'AWordThatIsNoNumber', stored: 'abc\r\n', file: 'abc\r\n'},
  // A reader of a fixed 4 KiB would see only blank lines there: a short file, no error.
  {name: 'AFaultBeyondTheFirstFourKilobytes', stored: '\r\n'.repeat(3000) + '7x\r\n',
   file: '\r\n'.repeat(3000) + '7x\r\n'},
  // A character no byte gives is not taken for the byte of its low bits ('1').
  {name: 'ACharacterNoByteGives', stored: '20\u0131\r\n', file: '20?\r\n'},
  // Bytes that are no printable character show as \xNN, in the page as in the sim.
  {name: 'ABinaryValueShowsItsBytesEscaped', stored: '7\u00ff\u00c3\u007f\r\n',
   file: '7\u00ff\u00c3\u007f\r\n', shows: "'7\\xFF\\xC3\\x7F'"},
];

for (const c of kBadStoredSettings) {
  test(`Page/BadStoredSettingsShowTheirErrorAndAButtonThatRestoresTheDefaults/${c.name}`,
       async () => {
    const sim = d.runSim('quit\n', {files: {zaderdata: c.file}});
    const expected = sim.stderr.trim();
    assert.match(expected, /^Runtime error 106: /);
    if (c.shows) {
      assert.ok(expected.includes(c.shows), expected);
    }

    const {page} = await open();
    await page.evaluate((text) => localStorage.setItem('zader.zaderdata', text), c.stored);
    await page.reload();
    await page.waitForFunction(
        () => document.getElementById('stage').classList.contains('text'));
    const text = await d.shownText(page);
    assert.equal(text.split('\n')[0], expected);
    assert.equal(await page.$eval('#loading', (p) => p.checkVisibility()), false,
                 'no "loading" beside the error');
    assert.ok(await page.$('#reset-settings'), 'the reset button is there');
    await Promise.all([page.waitForNavigation(), page.click('#reset-settings')]);
    await d.waitForPhase(page, 0);
    assert.equal(await page.evaluate(() => localStorage.getItem('zader.zaderdata')), null);
    assert.equal(await d.shownText(page), null, 'the canvas shows again');
  });
}

test('Page/NoCanvasShowsTheGraphicsErrorAsText', async () => {
  const {page} = await open({
    beforeLoad: () => {
      HTMLCanvasElement.prototype.getContext = () => null;
    },
  });
  await page.waitForFunction(() => document.getElementById('stage').classList.contains('text'));
  assert.equal((await d.shownText(page)).split('\n').slice(0, 2).join('\n'),
               'Graphics error: this browser cannot draw on the page (no 2D canvas)\n' +
               'Program aborted...');
  assert.equal(await page.$eval('#loading', (p) => p.checkVisibility()), false,
               'no "loading" beside the error');
});

test('Page/AHiddenPageStopsTheClockAndTheSpeakerAndResumesWhereItWas', async () => {
  const {page} = await open();
  await d.waitForPhase(page, 1);
  await d.tap(page, 'KeyS');  // starts the audio
  await d.waitForFrames(page, 30);
  const setHidden = (hidden) => {
    Object.defineProperty(document, 'hidden', {value: hidden, configurable: true});
    Object.defineProperty(document, 'visibilityState',
                          {value: hidden ? 'hidden' : 'visible', configurable: true});
    document.dispatchEvent(new Event('visibilitychange'));
  };
  // Half a second of the page's own time passes while it is hidden (what is checked
  // is that the game's clock stands still through it).
  const realSince = (ms) => page.evaluate((t) => new Promise((resolve) => {
    const start = performance.now();
    const step = () => (performance.now() - start >= t ? resolve() : setTimeout(step, 10));
    step();
  }), ms);
  await page.evaluate(setHidden, true);
  await realSince(50);
  const hidden = await page.evaluate(() => [Module._zader_test_clock(),
                                            Module._zader_test_frames()]);
  await realSince(500);
  const later = await page.evaluate(() => [Module._zader_test_clock(), Module._zader_test_frames(),
                                           Module.zaderPage.audio.context.state]);
  assert.deepEqual(later, [hidden[0], hidden[1], 'suspended']);
  // The clock may go on by the time the page was visible again, however slow the
  // host, but not by the half second it stood hidden.
  await page.evaluate(() => { window.zaderShownAt = performance.now(); });
  await page.evaluate(setHidden, false);
  await d.waitForFrames(page, hidden[1] + 10, 2000);
  const [resumed, shownMs] = await page.evaluate(
      () => [Module._zader_test_clock(), performance.now() - window.zaderShownAt]);
  assert.ok(resumed - hidden[0] < (shownMs / 1000 + 0.2) * d.kTimerHz,
            `the clock went on from where it stood (${resumed - hidden[0]} ticks in ${shownMs} ms)`);
  assert.equal(await page.evaluate(() => Module._zader_test_phase()), 1);
});

test('Page/NoPageLoggedAnErrorOrFailedARequest', () => {
  assert.ok(shared.pages.length >= 8);
  // The pages that were made to fail on purpose show their errors on the page only.
  assert.deepEqual(shared.pageProblems(), []);
});
