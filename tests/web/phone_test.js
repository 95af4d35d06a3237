// The page as a phone, a tablet or a gamepad plays it, in a real headless Chromium:
// touches through the browser's touch screen (several fingers at once), gamepads
// through a stand-in for navigator.getGamepads put in before the page loads, the
// page offline through its service worker, the manifest and the icons. What the game
// does is read from its key table and read-only test exports, on its own clock.
'use strict';

const {test, before, after} = require('node:test');
const assert = require('node:assert/strict');
const fs = require('fs');
const os = require('os');
const path = require('path');
const {spawnSync} = require('child_process');
const zlib = require('zlib');
const d = require('./page_driver.js');

const shared = d.sharedSession(before, after);
const open = shared.open;

const kFire = 57;
const kThrust = 200;
const kLeft = 203;
const kRight = 205;
const kEnter = 28;
// The default controls with one ship a game: the first loss ends the game.
const kOneShip = '203\r\n205\r\n57\r\n200\r\n208\r\n49\r\n28\r\n1\r\n1\r\n';

const kSizes = [
  {name: 'Portrait', viewport: {width: 390, height: 844}},
  {name: 'Landscape', viewport: {width: 844, height: 390}},
  {name: 'Tablet', viewport: {width: 1024, height: 768}},
];

function touchViewport(viewport) {
  return Object.assign({hasTouch: true, isMobile: true, deviceScaleFactor: 1}, viewport);
}

async function openTouch(viewport = kSizes[1].viewport, options = {}) {
  const opened = await open(Object.assign({viewport: touchViewport(viewport)}, options));
  opened.touch = await d.touchScreen(opened.page);
  return opened;
}

const keyDown = (page, code) => page.evaluate((c) => Module._zader_test_key_down(c), code);

// The ship's box at the centre of the screen, as the tests of the keys read it.
const kShip = [290, 210, 350, 270];

async function startPlay(page) {
  await d.waitForPhase(page, 1);
  await d.waitForFrames(page, 215);
  await page.waitForFunction((b) => zaderTest.lit(...b) > 10, {}, kShip);
}

// Stores one ship a game and loads the page again with it.
async function withOneShip(page) {
  await page.evaluate((text) => localStorage.setItem('zader.zaderdata', text), kOneShip);
  await page.reload();
}

test('Phone/TouchButtonsHoldTheirControlsWithSeveralFingersSlidingAndCancelled', async () => {
  const {page, touch} = await openTouch();
  await startPlay(page);
  assert.ok(await page.evaluate(() => document.body.classList.contains('touch')),
            'the buttons are shown on a touch screen');

  // "Rotate left" turns the ship as the Left key does.
  const shipBefore = await page.evaluate((b) => zaderTest.box(...b), kShip);
  await touch.set(1, ...await d.buttonCentre(page, 'Rotate left'));
  await d.waitForKey(page, kLeft, true);
  await d.waitFramesMore(page, 10);
  assert.notEqual(await page.evaluate((b) => zaderTest.box(...b), kShip), shipBefore,
                  'the ship turned');
  // The finger slides onto "Rotate right": the rotation switches; off the buttons,
  // it lets go.
  await touch.set(1, ...await d.buttonCentre(page, 'Rotate right'));
  await d.waitForKey(page, kRight, true);
  assert.equal(await keyDown(page, kLeft), 0, 'the first rotation let go');
  await touch.set(1, 422, 200);
  await d.waitForKey(page, kRight, false);
  await touch.lift(1);

  // Thrust and fire held together, with a rotation: all three act.
  await touch.set(1, ...await d.buttonCentre(page, 'Thrust'));
  await touch.set(2, ...await d.buttonCentre(page, 'Fire'));
  await touch.set(3, ...await d.buttonCentre(page, 'Rotate left'));
  await d.waitForKey(page, kThrust, true);
  await d.waitForKey(page, kFire, true);
  await d.waitForKey(page, kLeft, true);
  await page.waitForFunction(() => Module._zader_test_bullets_live() > 0, {polling: 5});
  await page.waitForFunction(() => Module._zader_test_ship_speed() > 0, {polling: 5});
  await touch.lift(2);
  await d.waitForKey(page, kFire, false);
  assert.equal(await keyDown(page, kThrust), 1, 'thrust still held by its own finger');
  // A cancelled touch lets go of everything it held.
  await touch.cancel();
  await d.waitForKey(page, kThrust, false);
  await d.waitForKey(page, kLeft, false);
});

test('Phone/TheButtonsHideAfterAKeyComeBackOnATouchAndGoFullScreen', async () => {
  const {page, touch} = await openTouch();
  await startPlay(page);
  const shown = () => page.evaluate(() => document.body.classList.contains('touch'));
  assert.equal(await shown(), true);
  await d.tap(page, 'KeyC');
  assert.equal(await shown(), false, 'hidden after a key');
  await touch.set(1, 422, 200);
  await touch.lift(1);
  assert.equal(await shown(), true, 'back after a touch');
  // "Full screen" acts at the end of its touch, where a touch grants activation.
  await touch.set(1, ...await d.buttonCentre(page, 'Full screen'));
  await touch.lift(1);
  await page.waitForFunction(() => document.fullscreenElement !== null, {timeout: 5000});
  // Full screen keeps the touch buttons: a tap on each still reaches it.
  assert.deepEqual(await page.evaluate(() => [...document.querySelectorAll('#pad button')]
      .filter((b) => b.checkVisibility())
      .filter((b) => {
        const r = b.getBoundingClientRect();
        const top = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
        return !top || !b.contains(top);
      })
      .map((b) => b.getAttribute('aria-label') || b.textContent)), []);
});

for (const size of kSizes) {
  test(`Phone/NoTouchButtonCoversTheTopRowOrAnotherButton/${size.name}`, async () => {
    const {page} = await openTouch(size.viewport);
    await startPlay(page);
    for (const phase of [1, 2, 3]) {
      const faults = await page.evaluate((p) => {
        for (let i = 0; i < 4; ++i) {
          document.body.classList.toggle('phase-' + i, i === p);
        }
        const picture = document.getElementById('screen').getBoundingClientRect();
        const topRow = picture.top + picture.height * 40 / 480;
        const shown = [...document.querySelectorAll('#pad button')]
                          .filter((b) => b.offsetParent !== null)
                          .map((b) => ({name: b.getAttribute('aria-label') || b.textContent,
                                        r: b.getBoundingClientRect()}));
        const found = [];
        const overlap = (a, b) => a.left < b.right && b.left < a.right && a.top < b.bottom &&
                                  b.top < a.bottom;
        for (const [i, b] of shown.entries()) {
          if (b.r.top < topRow && b.r.right > picture.left && b.r.left < picture.right) {
            found.push(`${b.name} over the top row`);
          }
          if (b.r.left < 0 || b.r.top < 0 || b.r.right > innerWidth ||
              b.r.bottom > innerHeight) {
            found.push(`${b.name} off the screen`);
          }
          for (const other of shown.slice(i + 1)) {
            if (overlap(b.r, other.r)) {
              found.push(`${b.name} over ${other.name}`);
            }
          }
        }
        return {found, count: shown.length};
      }, phase);
      assert.deepEqual(faults.found, [], `phase ${phase}`);
      assert.ok(faults.count >= 4, `phase ${phase}: ${faults.count} buttons shown`);
    }
  });
}

// Every phone and tablet, each way up: the viewports of the most common devices.
const kDevices = [[320, 568], [360, 800], [375, 667], [390, 844], [412, 915], [768, 1024],
                  [1024, 1366]];

// What the page shows on screen `state` (a phase of the game, a replay, its end, the best
// games' list, the Hall of fame) measured from the DOM: the faults found, and how many
// buttons (and choices) it showed.
function layoutFaults(state) {
  for (let i = 0; i < 4; ++i) {
    document.body.classList.toggle('phase-' + i, i === state.phase);
  }
  const replay = document.getElementById('replay');
  replay.hidden = !state.replay;
  replay.classList.toggle('over', state.replay === 'over');
  document.body.classList.toggle('replaying', state.replay !== undefined);
  ZaderBest.open(state.best === true);
  ZaderHall.open(state.hall === true);
  const picture = document.getElementById('screen').getBoundingClientRect();
  const portrait = innerHeight >= innerWidth;
  const shown = [...document.querySelectorAll('button, select')]
                    .filter((b) => b.checkVisibility() && b.getBoundingClientRect().width > 0)
                    .map((b) => ({name: b.getAttribute('aria-label') || b.textContent,
                                  r: b.getBoundingClientRect(),
                                  inList: b.closest('#best, #hall') !== null}));
  const found = [];
  const overlap = (a, b) => a.left < b.right - 0.5 && b.left < a.right - 0.5 &&
                            a.top < b.bottom - 0.5 && b.top < a.bottom - 0.5;
  for (const [i, b] of shown.entries()) {
    if (b.r.width < 44 || b.r.height < 44) {
      found.push(`${b.name} is ${b.r.width} x ${b.r.height}`);
    }
    if (b.r.left < 0 || b.r.top < 0 || b.r.right > innerWidth || b.r.bottom > innerHeight) {
      if (!b.inList) {
        found.push(`${b.name} off the screen`);
      }
    }
    // The list stands over the picture while it is open; every other button beside it.
    if (!b.inList && overlap(b.r, picture)) {
      found.push(`${b.name} over the picture`);
    }
    for (const other of shown.slice(i + 1)) {
      if (b.inList === other.inList && overlap(b.r, other.r)) {
        found.push(`${b.name} over ${other.name}`);
      }
    }
  }
  // Each list within the screen, with its close button and every row.
  const list = document.getElementById(state.best ? 'best' : 'hall');
  if (state.best || state.hall) {
    const r = list.getBoundingClientRect();
    if (r.left < 0 || r.top < 0 || r.right > innerWidth || r.bottom > innerHeight) {
      found.push(`the list at ${r.left},${r.top} to ${r.right},${r.bottom}`);
    }
    const close = list.querySelector('button[aria-label=Close]');
    if (!close || !close.checkVisibility()) {
      found.push('the list has no close button');
    }
    // Nothing of the page's stands over the list: a tap at the centre of each of its
    // buttons that shows within it reaches the list.
    for (const b of list.querySelectorAll('button, select')) {
      const c = b.getBoundingClientRect();
      const x = c.left + c.width / 2;
      const y = c.top + c.height / 2;
      if (b.checkVisibility() && x > Math.max(r.left, 0) && x < Math.min(r.right, innerWidth) &&
          y > Math.max(r.top, 0) && y < Math.min(r.bottom, innerHeight)) {
        const top = document.elementFromPoint(x, y);
        if (!top || !list.contains(top)) {
          found.push(`${b.getAttribute('aria-label') || b.textContent} of the list is under ` +
                     (top ? top.getAttribute('aria-label') || top.textContent || top.id : 'nothing'));
        }
      }
    }
    const rows = list.querySelectorAll(state.best ? 'tr' : '.entry').length;
    if (rows !== (state.best ? 11 : 50)) {
      found.push(`${rows} rows in the list`);
    }
  }
  const root = document.scrollingElement;
  if (root.scrollWidth > innerWidth || root.scrollHeight > innerHeight) {
    found.push(`the page scrolls: ${root.scrollWidth} x ${root.scrollHeight}`);
  }
  return {found, count: shown.length, portrait};
}

// Ten kept games, for the list to show at its fullest.
function tenKeptGames() {
  if (!localStorage.getItem('zader-best')) {
    const games = [];
    for (let i = 0; i < 10; ++i) {
      games.push({text: '#! zader-sim\n', score: String(9000000 - i * 1234).padStart(7, '0'),
                  level: 12, game: 100 + i, frames: 123456, at: '2027-01-04T12:34:56Z',
                  file: `20270104-123456-game${100 + i}.rec`});
    }
    localStorage.setItem('zader-best', JSON.stringify(games));
  }
}

// A board's listing as full as it comes (50 entries with the longest names, one of them the
// player's), answered in the page, for the Hall of fame's panel.
function fullListing() {
  const entries = [];
  for (let i = 0; i < 50; ++i) {
    entries.push({rank: i + 1, name: `${'W'.repeat(20)}${String(i).padStart(4, '0')}`,
                  score: String(9999990 - i * 10).padStart(7, '0'), level: 99, frames: 7654321,
                  game: 1, id: 'f'.repeat(64), mine: i === 7});
  }
  const answer = {rules: 'standard', period: 'today', all: false, offset: 0, entries};
  const original = window.fetch;
  window.fetch = (url, init) => (String(url).includes('/api/board?') ?
    Promise.resolve(new Response(JSON.stringify(answer), {status: 200})) : original(url, init));
}

test('Phone/EveryPhoneAndTabletEachWayUpHasItsButtonsApartBigAndBesideThePicture', async () => {
  const [width, height] = kDevices[0];
  const {page, touch} = await openTouch({width, height}, {beforeLoad: tenKeptGames});
  await d.waitForPhase(page, 1);
  await touch.set(1, 5, 5);
  await touch.lift(1);
  // The Hall of fame's panel, fetched from the Best games list, with a full listing.
  await page.evaluate(fullListing);
  await page.evaluate(() => ZaderBest.open(true));
  await page.$$eval('#best button', (b) => b.find((x) => x.textContent === 'Hall of fame').click());
  await page.waitForFunction(() => document.querySelectorAll('#hall .entry').length === 50,
                             {timeout: 10000, polling: 20});
  const states = [{phase: 1}, {phase: 2}, {phase: 3}, {phase: 1, replay: 'playing'},
                  {phase: 2, replay: 'over'}, {phase: 1, best: true}, {phase: 1, hall: true}];
  const faults = [];
  for (const [w, h] of kDevices) {
    for (const viewport of [{width: w, height: h}, {width: h, height: w}]) {
      await page.setViewport(touchViewport(viewport));
      await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(resolve)));
      for (const state of states) {
        const result = await page.evaluate(layoutFaults, state);
        const where = `${viewport.width} x ${viewport.height} ${JSON.stringify(state)}`;
        faults.push(...result.found.map((f) => `${where}: ${f}`));
        if (result.count < (state.replay ? 1 : state.best ? 11 : state.hall ? 50 : 4)) {
          faults.push(`${where}: ${result.count} buttons shown`);
        }
      }
    }
  }
  assert.deepEqual(faults, []);
});

test('Phone/NewGameAtGameOverAndTheHelpScreensButtonsByTouch', async () => {
  const {page, touch} = await openTouch();
  await withOneShip(page);
  await startPlay(page);
  // Thrust until the one ship is lost.
  await touch.set(1, ...await d.buttonCentre(page, 'Thrust'));
  await d.waitForPhase(page, 2, 120000);
  await touch.lift(1);
  await d.touchTap(touch, page, 'New game');
  await d.waitForPhase(page, 1);

  await d.touchTap(touch, page, 'Help');
  await d.waitForPhase(page, 3);
  await d.touchTap(touch, page, 'More ships');
  await d.touchTap(touch, page, 'Save');
  await page.waitForFunction(
      (t) => localStorage.getItem('zader.zaderdata') === t, {timeout: 5000},
      kOneShip.replace('\r\n1\r\n1\r\n', '\r\n2\r\n1\r\n'));
  // The "saving" notice stands on the BIOS rate; the keys count again after it.
  await page.waitForFunction((f) => Module._zader_test_divisor() === f, {timeout: 20000},
                             d.kFastDivisor);
  await d.touchTap(touch, page, 'Back');
  await d.waitForPhase(page, 1);
});

// A stand-in for the browser's gamepads: `fakePads[i]` is pad i of the standard
// mapping, or null while unplugged.
function fakeGamepads() {
  window.fakePads = [null, null, null, null];
  window.plugPad = (index) => {
    window.fakePads[index] = {
      index, id: `fake pad ${index}`, connected: true, mapping: 'standard',
      buttons: Array.from({length: 17}, () => ({pressed: false, value: 0})),
      axes: [0, 0, 0, 0], timestamp: 0,
    };
    window.dispatchEvent(new Event('gamepadconnected'));
  };
  window.padButton = (index, button, down) => {
    window.fakePads[index].buttons[button] = {pressed: down, value: down ? 1 : 0};
  };
  navigator.getGamepads = () => window.fakePads.slice();
}

test('Phone/StandardGamepadsPlayTwoAtOnceAndAnUnpluggedOneLetsGo', async () => {
  const {page} = await openTouch(kSizes[1].viewport, {beforeLoad: fakeGamepads});
  await withOneShip(page);
  await startPlay(page);
  const button = (pad, b, down) => page.evaluate((p, n, v) => padButton(p, n, v), pad, b, down);
  await page.evaluate(() => plugPad(0));
  // A fires; the pad in use hides the touch buttons.
  await button(0, 0, true);
  await d.waitForKey(page, kFire, true);
  await page.waitForFunction(() => Module._zader_test_bullets_live() > 0, {polling: 5});
  assert.equal(await page.evaluate(() => document.body.classList.contains('touch')), false);
  // A second pad's d-pad rotates beside the first pad's fire.
  await page.evaluate(() => plugPad(1));
  await button(1, 14, true);
  await d.waitForKey(page, kLeft, true);
  assert.equal(await keyDown(page, kFire), 1);
  // Unplugged, the second pad lets go of what it held; the first still holds its own.
  await page.evaluate(() => {
    fakePads[1] = null;
  });
  await d.waitForKey(page, kLeft, false);
  assert.equal(await keyDown(page, kFire), 1);
  await button(0, 0, false);
  await d.waitForKey(page, kFire, false);
  // The stick's lean rotates too.
  await page.evaluate(() => {
    fakePads[0].axes[0] = 0.9;
  });
  await d.waitForKey(page, kRight, true);
  await page.evaluate(() => {
    fakePads[0].axes[0] = 0;
  });
  await d.waitForKey(page, kRight, false);

  // Back opens the help screen, whose key waits read the pads too, and B closes it.
  await button(0, 8, true);
  await d.waitForPhase(page, 3);
  await button(0, 8, false);
  await button(0, 1, true);
  await d.waitForKey(page, 1, true);
  await button(0, 1, false);  // the help screen takes a key at its release
  await d.waitForPhase(page, 1);

  // Up thrusts until the one ship is lost; Start starts a new game.
  await button(0, 12, true);
  await d.waitForPhase(page, 2, 120000);
  await button(0, 12, false);
  await button(0, 9, true);
  await d.waitForKey(page, kEnter, true);
  await d.waitForPhase(page, 1);
  await button(0, 9, false);
});

test('Phone/OneTapStartsTheAudioAndTheSoundButtonSendsTheShotToTheOscillator', async () => {
  const {page, touch} = await openTouch(kSizes[1].viewport, {
    beforeLoad: () => {
      window.audioCalls = [];
      const original = AudioParam.prototype.setValueAtTime;
      AudioParam.prototype.setValueAtTime = function(value, time) {
        window.audioCalls.push({param: this, value, time});
        return original.call(this, value, time);
      };
    },
  });
  await startPlay(page);
  await touch.set(1, 422, 200);
  await touch.lift(1);
  await page.waitForFunction(() => Module.zaderPage.audio !== null &&
                                   Module.zaderPage.audio.context.state === 'running',
                             {timeout: 5000});
  const fire = async () => {
    const from = await page.evaluate(() => Module.zaderPage.toneLog.length);
    await d.touchTap(touch, page, 'Fire', {frames: 20});
    return page.evaluate((start) => {
      const frequency = Module.zaderPage.audio.oscillator.frequency;
      return Module.zaderPage.toneLog.slice(start).filter((r) => r.hz > 0).map((r) => ({
        hz: r.hz, onOscillator: window.audioCalls.some(
            (c) => c.param === frequency && c.time === r.at && Math.round(c.value) === r.hz),
      }));
    }, from);
  };
  assert.deepEqual(await fire(), [], 'the game starts with its sound off');
  await d.touchTap(touch, page, 'Sound');
  // The shot's sweep (whatever the bullet hits may sound after it).
  const tones = (await fire()).slice(0, 15);
  assert.deepEqual(tones.map((t) => t.hz).slice(0, 3), [10000, 7000, 4900],
                   `the shot's sweep: ${JSON.stringify(tones)}`);
  assert.equal(tones.length, 15);
  assert.ok(tones.every((t) => t.onOscillator), 'every tone on the oscillator');
});

test('Phone/TheManifestItsIconsAndTheInstallabilityCheck', async () => {
  // Not in a context of its own: nothing installs from an incognito one.
  const {page} = await open({context: shared.session.browser.defaultBrowserContext()});
  await page.waitForFunction(() => navigator.serviceWorker.controller !== null,
                             {timeout: 20000});
  const manifest = await page.evaluate(async () => {
    const link = document.querySelector('link[rel=manifest]');
    const json = await (await fetch(link.href)).json();
    const icons = [];
    for (const icon of json.icons) {
      const image = new Image();
      image.src = new URL(icon.src, link.href).href;
      await image.decode();
      icons.push({sizes: icon.sizes, loaded: `${image.naturalWidth}x${image.naturalHeight}`,
                  purpose: icon.purpose});
    }
    return {json, icons, theme: document.querySelector('meta[name=theme-color]').content,
            apple: document.querySelector('link[rel=apple-touch-icon]') !== null};
  });
  assert.equal(manifest.json.name, 'Zader');
  assert.equal(manifest.json.display, 'fullscreen');
  assert.equal(manifest.json.orientation, 'landscape');
  assert.deepEqual(manifest.icons.map((i) => i.loaded), ['192x192', '512x512']);
  assert.deepEqual(manifest.icons.map((i) => i.sizes), ['192x192', '512x512']);
  assert.ok(manifest.icons.some((i) => i.purpose.includes('maskable')));
  assert.equal(manifest.theme, '#000000');
  assert.ok(manifest.apple, 'an apple-touch-icon');
  const client = await page.createCDPSession();
  const {installabilityErrors} = await client.send('Page.getInstallabilityErrors');
  assert.deepEqual(installabilityErrors, []);
});

// The page from a folder of its own, so that a test can put a new build there.
function copyPage() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'zader-page-'));
  for (const name of fs.readdirSync(d.kPageDir)) {
    fs.copyFileSync(path.join(d.kPageDir, name), path.join(dir, name));
  }
  return dir;
}

// What the build does after the link, over `dir`: the icons and the worker.
function rebuildWorker(dir) {
  const web = path.join(d.kSourceDir, 'backends/web');
  const run = spawnSync(process.execPath, [path.join(web, 'page_build.js'), dir,
                                           path.join(d.kSourceDir, 'desktop/zader.svg'),
                                           path.join(web, 'page/sw.js'), '1.0.0'],
                        {encoding: 'utf8'});
  assert.equal(run.status, 0, run.stderr);
}

const cacheNames = (page) => page.evaluate(() => caches.keys());

test('Phone/OfflineAReloadPlaysAndANewBuildReplacesTheCache', async () => {
  const dir = copyPage();
  const own = await d.start(dir);
  try {
    const context = await own.browser.createBrowserContext();
    const first = await d.openPage(own, {context});
    await first.page.waitForFunction(() => navigator.serviceWorker.controller !== null,
                                     {timeout: 20000});
    const oldCaches = await cacheNames(first.page);
    assert.equal(oldCaches.length, 1);
    assert.match(oldCaches[0], /^zader-1\.0\.0-[0-9a-f]{16}$/);

    await first.page.setOfflineMode(true);
    await first.page.reload();
    await d.waitForPhase(first.page, 0);
    await d.waitForPhase(first.page, 1);
    await first.page.keyboard.down('ArrowLeft');
    await d.waitForKey(first.page, kLeft, true);
    await first.page.keyboard.up('ArrowLeft');
    await first.page.setOfflineMode(false);

    // A new build on the server: the next visit installs its worker, and once no page
    // of the old build is left, its files alone are served and the old cache is gone.
    // (A paragraph, not a comment: the build takes the comments out of the page.)
    fs.appendFileSync(path.join(dir, 'index.html'), '<p hidden>the next build</p>\n');
    rebuildWorker(dir);
    await first.page.evaluate(async () => {
      const registration = await navigator.serviceWorker.getRegistration();
      await registration.update();
    });
    await first.page.waitForFunction(async () => {
      const registration = await navigator.serviceWorker.getRegistration();
      return registration.waiting !== null;
    }, {timeout: 20000, polling: 50});
    // The page says so, and its Reload takes the new build in.
    await first.page.waitForFunction(() => {
      const notice = document.getElementById('notice');
      return !notice.hidden && notice.textContent.startsWith('A new version is ready.');
    }, {timeout: 10000, polling: 20});
    await Promise.all([first.page.waitForNavigation(), first.page.click('#reload')]);
    assert.match(await first.page.content(), /the next build/);
    await first.page.close();
    const second = await d.openPage(own, {context});
    await second.page.waitForFunction(
        (old) => caches.keys().then((k) => k.length === 1 && k[0] !== old), {timeout: 20000},
        oldCaches[0]);
    await second.page.reload();
    assert.match(await second.page.content(), /the next build/);
    await d.waitForPhase(second.page, 1);
    assert.deepEqual([...first.problems, ...second.problems]
                         .filter((p) => !p.includes('ERR_INTERNET_DISCONNECTED')), []);
  } finally {
    await own.close();
    fs.rmSync(dir, {recursive: true, force: true});
  }
});

// The files the page fetches only once the player asks for what they do, each with a
// bound of its own: the Hall of fame (hall.js), from the Best games list. The worker
// keeps them too, after the page's first load.
const kLaterFiles = {'hall.js': 8 * 1024};

// Everything a phone downloads for the page's first load, packed as a server sends it: a
// library that comes in by the way (the C++ streams brought all their locales once) shows
// here first.
test('Phone/ThePagesFilesStayWithin150KBGzipped', () => {
  let packed = 0;
  const later = {};
  // The build's own compressed copies are the same files again.
  for (const name of fs.readdirSync(d.kPageDir).filter((n) => !/\.(gz|br)$/.test(n))) {
    const size = zlib.gzipSync(fs.readFileSync(path.join(d.kPageDir, name)), {level: 9}).length;
    if (name in kLaterFiles) {
      later[name] = size;
      assert.ok(size <= kLaterFiles[name], `${name}: ${size} bytes gzipped`);
    } else {
      packed += size;
    }
  }
  assert.deepEqual(Object.keys(later).sort(), Object.keys(kLaterFiles).sort());
  assert.ok(packed <= 150 * 1024, `${(packed / 1024).toFixed(1)} KB gzipped`);
});

test('Phone/NoPageLoggedAnErrorOrFailedARequest', () => {
  assert.ok(shared.pages.length >= 8);
  assert.deepEqual(shared.pageProblems(), []);
});
