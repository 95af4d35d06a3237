// The page's session journal, in headless Chromium: the record grows in the browser's
// storage in pieces as a session plays, and each kept game is the journal up to its end
// and the dump, a record zader-sim proves; the journal goes at the session's end. A second
// tab leaves a live tab's journal alone, and the next start removes a dead tab's (by the
// Web Locks a page holds, or by age where a browser has none). Storage that fills up keeps
// the page playing and the kept games whole. The program's memory stays within a megabyte
// however many keys the session records.
'use strict';

const {test, before, after} = require('node:test');
const assert = require('node:assert/strict');
const fs = require('fs');
const os = require('os');
const path = require('path');
const {spawnSync} = require('child_process');
const d = require('./page_driver.js');

const shared = d.sharedSession(before, after);

const kPiece = 16384;  // the characters of a stored piece of the journal
const kMegabyte = 1024 * 1024;
// The key events of the memory's check; bench/RESULTS.md has its figure for a million.
const kKeyEvents = Number(process.env.ZADER_JOURNAL_KEY_EVENTS || 200000);

function verify(text) {
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'zader-web-journal-'));
  try {
    fs.copyFileSync(path.join(d.kSourceDir, 'data', 'Colision.tbl'), path.join(work, 'Colision.tbl'));
    fs.writeFileSync(path.join(work, 'kept.rec'), text, 'latin1');
    const run = spawnSync(process.execPath,
                          ['--no-experimental-fetch',
                           process.env.ZADER_SIM_JS || path.join(d.kSourceDir, 'build-web/zader-sim.js'),
                           '--verify', 'kept.rec'], {cwd: work, encoding: 'latin1'});
    return {status: run.status, out: run.stdout + run.stderr};
  } finally {
    fs.rmSync(work, {recursive: true, force: true});
  }
}

// What the storage holds of journals: {id: [piece lengths]} and, for this page's own,
// its text (its pieces in order).
function journals(page) {
  return page.evaluate(() => {
    const found = {};
    for (let i = 0; i < localStorage.length; ++i) {
      const m = /^zader-journal-(\d+-\w+)-(\d+)$/.exec(localStorage.key(i));
      if (m) {
        (found[m[1]] = found[m[1]] || [])[Number(m[2])] = localStorage.getItem(m[0]).length;
      }
    }
    const own = Module.zaderPage.journal;
    let text = null;
    if (own && found[own.id]) {
      text = '';
      for (let n = 0; n < found[own.id].length; ++n) {
        text += localStorage.getItem(`zader-journal-${own.id}-${n}`);
      }
    }
    return {found, own: own ? own.id : null, text};
  });
}

const kept = (page) => page.evaluate(() => JSON.parse(localStorage.getItem('zader-best') || '[]'));

// Presses and releases A (which the game ignores) `count` times over, as DOM key events a
// thousand at a time, each thousand taken in by the game before the next.
function pressA(page, count) {
  return page.evaluate(async (n) => {
    let bytes = Module._zader_test_keyboard_bytes();
    for (let sent = 0; sent < n;) {
      const batch = Math.min(1000, n - sent);
      for (let i = 0; i < batch; ++i, ++sent) {
        window.dispatchEvent(new KeyboardEvent(sent % 2 ? 'keyup' : 'keydown', {code: 'KeyA'}));
      }
      bytes += batch;  // a byte each
      while (Module._zader_test_keyboard_bytes() < bytes) {
        await new Promise((resolve) => setTimeout(resolve, 0));
      }
    }
  }, count);
}

// Ends the game that plays with Escape, released as the game-over screen takes its first
// keys, so that the program goes on to a new game.
async function endGame(page) {
  await page.evaluate(() => {
    const shown = Module.onPhase;
    Module.onPhase = (phase) => {
      shown(phase);
      if (phase === 2) {
        Module.onPhase = shown;
        window.dispatchEvent(new KeyboardEvent('keyup', {code: 'Escape'}));
      }
    };
    window.dispatchEvent(new KeyboardEvent('keydown', {code: 'Escape'}));
  });
  await d.waitForPhase(page, 2);
  await d.waitForKey(page, 1, false);
}

// Waits until the page's journal has swept the journals of dead pages.
async function swept(page) {
  await page.waitForFunction(() => Module.zaderPage.journal && Module.zaderPage.journal.swept,
                             {timeout: 30000, polling: 10});
}

test('Journal/TheRecordGrowsInStorageAndEachKeptGameIsItUpToThatGamesEnd', {timeout: 120000},
     async () => {
  const {page, problems} = await shared.open();
  await d.waitForPhase(page, 1);
  await d.waitForFrames(page, 30);
  // The record goes to the storage as it is written, in pieces of at most kPiece.
  const sizes = [];
  for (let round = 0; round < 3; ++round) {
    await pressA(page, 2000);
    const now = await journals(page);
    assert.deepEqual(Object.keys(now.found), [now.own]);
    assert.ok(now.found[now.own].every((n) => n <= kPiece), JSON.stringify(now.found));
    sizes.push(now.text.length);
  }
  assert.ok(sizes[0] > 8000 && sizes[1] > sizes[0] && sizes[2] > sizes[1], sizes.join(' '));
  assert.ok(sizes[2] > 2 * kPiece, 'the journal spans several pieces');

  // A game that ends is flushed, and kept as the journal up to there with the dump.
  await endGame(page);
  const first = (await kept(page))[0];
  const atFirst = await journals(page);
  const last = first.text.match(/\n(# final .*\n)$/)[1];
  const upToEnd = first.text.slice(0, first.text.length - last.length);
  assert.ok(atFirst.text.startsWith(upToEnd), 'the kept game is the journal up to its end');
  assert.match(upToEnd, /\n# game 1 score \d{7} level 1 end \d+ frames \d+ at [0-9TZ:-]+\n$/);
  const proof = verify(first.text);
  assert.equal(proof.status, 0, proof.out);
  assert.match(proof.out, /^\{"verified":true,"games":\[\{"game":1,/);

  // The journal goes on where it stood: the second game's record holds the first's.
  await d.tap(page, 'Enter');
  await d.waitForPhase(page, 1);
  await pressA(page, 1000);
  await endGame(page);
  const games = await kept(page);
  assert.equal(games.length, 2);
  const second = games.find((g) => g.game === 2);
  assert.ok(second.text.startsWith(upToEnd), 'the second game\'s record holds the first\'s');
  const proofs = verify(second.text);
  assert.equal(proofs.status, 0, proofs.out);
  assert.match(proofs.out, /^\{"verified":true,"games":\[\{"game":1,.*\{"game":2,/);

  // Escape held ends the program, and with the session its journal goes.
  await page.keyboard.down('Escape');
  await page.waitForFunction(() => document.getElementById('text').textContent
                                       .includes('Zader has ended.'),
                             {timeout: 30000, polling: 20});
  await page.keyboard.up('Escape');
  assert.deepEqual((await journals(page)).found, {});
  assert.equal((await kept(page)).length, 2);
  assert.deepEqual(problems, []);
});

test('Journal/ASecondTabLeavesTheFirstsJournalAndTheNextStartRemovesADeadTabs',
     {timeout: 120000}, async () => {
  const context = await shared.session.browser.createBrowserContext();
  // Two tabs of one browser, each with a game kept and its journal in the storage.
  const tabs = [];
  for (let i = 0; i < 2; ++i) {
    const tab = await shared.open({context});
    await d.waitForPhase(tab.page, 1);
    await swept(tab.page);
    await endGame(tab.page);
    tabs.push(tab);
  }
  const [first, second] = tabs.map((t) => t.page);
  const ids = [(await journals(first)).own, (await journals(second)).own];
  assert.notEqual(ids[0], ids[1]);
  assert.deepEqual(Object.keys((await journals(second)).found).sort(), [...ids].sort(),
                   'the second tab left the first\'s journal');
  assert.equal((await kept(second)).length, 2);

  // The first tab dies; once its lock is gone, the next start removes its journal, and
  // leaves the live tab's and the kept games.
  await first.close();
  await second.waitForFunction(async (lock) => {
    const state = await navigator.locks.query();
    return !state.held.some((l) => l.name === lock);
  }, {timeout: 30000, polling: 20}, `zader-journal-${ids[0]}`);
  const third = (await shared.open({context})).page;
  await d.waitForPhase(third, 1);
  await swept(third);
  const left = Object.keys((await journals(third)).found);
  assert.ok(!left.includes(ids[0]), 'the dead tab\'s journal is removed');
  assert.ok(left.includes(ids[1]), 'the live tab\'s journal stays');
  assert.equal((await kept(third)).length, 2, 'the dead tab\'s game stays kept');
  await context.close();
});

// Where the browser has no Web Locks, a journal that no page may still be writing is one
// whose session started over a day ago.
test('Journal/WithoutLocksTheNextStartRemovesJournalsOverADayOld', {timeout: 60000}, async () => {
  const {page} = await shared.open({beforeLoad: () => {
    Object.defineProperty(navigator, 'locks', {value: undefined});
    const now = Date.now();
    localStorage.setItem(`zader-journal-${now - 2 * 86400000}-old-0`, '#! zader-sim\n');
    localStorage.setItem(`zader-journal-${now - 3600000}-young-0`, '#! zader-sim\n');
  }});
  await d.waitForPhase(page, 1);
  await swept(page);
  const left = Object.keys((await journals(page)).found).map((id) => id.replace(/^\d+-/, ''));
  assert.ok(!left.includes('old'), left.join(' '));
  assert.ok(left.includes('young'), left.join(' '));
  // The page's own journal is written all the same.
  await endGame(page);
  assert.equal((await kept(page)).length, 1);
});

// The storage fills as the journal grows: the kept games' list first takes the journal's
// room, which then goes on in the page's memory, and the page plays on and says so.
test('Journal/StorageThatFillsUpKeepsThePagePlayingAndTheKeptGamesWhole', {timeout: 120000},
     async () => {
  const record = fs.readFileSync(path.join(d.kSourceDir, 'tests/records/hyperspace_death.rec'),
                                 'latin1');
  const seed = {text: record, score: '0000000', level: 1, game: 1, frames: 100,
                at: '2027-01-04T12:00:00Z', file: 'seed.rec'};
  const {page, problems} = await shared.open({beforeLoad: (entry) => {
    if (!localStorage.getItem('zader-best')) {
      localStorage.setItem('zader-best', JSON.stringify([entry]));
    }
  }, beforeLoadArgs: [seed]});
  await d.waitForPhase(page, 1);
  await swept(page);
  // All but 60,000 characters of the storage taken.
  await page.evaluate(() => {
    let low = 0;
    let high = 64 * 1024 * 1024;
    while (high - low > 1) {
      const mid = Math.floor((low + high) / 2);
      try {
        localStorage.setItem('filler', 'x'.repeat(mid));
        low = mid;
      } catch (e) {
        high = mid;
      }
    }
    localStorage.setItem('filler', 'x'.repeat(low - 60000));
  });
  // About 35,000 characters of journal fit, but not a game's copy of them beside it.
  await pressA(page, 5000);
  const before = await journals(page);
  assert.ok(before.text.length > 30000 && before.text.length < 55000, `${before.text.length}`);
  await endGame(page);
  const games = await kept(page);
  assert.equal(games.length, 2, 'the game is kept in the journal\'s room');
  assert.deepEqual(games.find((g) => g.file === 'seed.rec'), seed);
  const game = games.find((g) => g.file !== 'seed.rec');
  const proof = verify(game.text);
  assert.equal(proof.status, 0, proof.out);
  assert.deepEqual((await journals(page)).found, {}, 'the journal left the storage');
  await page.keyboard.press('F2');
  assert.match(await page.$eval('#best', (p) => p.textContent),
               /The browser's storage is full: this session is recorded in memory\./);
  await page.keyboard.press('F2');

  // The session goes on in memory; a game with no room left is not kept, and says so.
  await d.tap(page, 'Enter');
  await d.waitForPhase(page, 1);
  await pressA(page, 2000);
  await page.evaluate(() => {
    document.getElementById('notice').hidden = true;
  });
  await endGame(page);
  await page.waitForFunction(() => !document.getElementById('notice').hidden,
                             {timeout: 10000, polling: 20});
  assert.match(await page.$eval('#notice', (p) => p.textContent),
               /^Game 2 \(\d{7}\) cannot be kept: the browser's storage is full or switched off\.$/);
  assert.deepEqual(await kept(page), games, 'the kept games are as they were');
  const frames = await page.evaluate(() => Module._zader_test_frames());
  await d.waitForFrames(page, frames + 50);
  assert.deepEqual(problems, []);
});

// The recorder's memory: the program's heap after kKeyEvents key events is within a
// megabyte of its heap after ten, as the journal goes to the storage and not into it.
test('Journal/TheProgramsMemoryStaysWithinAMegabyteOfItsFirstTenKeyEvents', {timeout: 280000},
     async (t) => {
  const {page, problems} = await shared.open();
  await d.waitForPhase(page, 1);
  await d.waitForFrames(page, 30);
  await pressA(page, 10);
  const atTen = await page.evaluate(() => Module._zader_test_heap_top());
  await pressA(page, kKeyEvents - 10);
  const atEnd = await page.evaluate(() => Module._zader_test_heap_top());
  const stored = await journals(page);
  t.diagnostic(`heap after 10 key events: ${atTen} bytes; after ${kKeyEvents}: ${atEnd} ` +
               `(${atEnd - atTen >= 0 ? '+' : ''}${atEnd - atTen}); journal stored: ` +
               `${stored.text ? stored.text.length : 0} characters`);
  assert.ok(atEnd - atTen < kMegabyte, `${atEnd - atTen} bytes more`);
  assert.ok(kKeyEvents < 200000 || (stored.text && stored.text.length > kMegabyte),
            'the journal holds what the program does not');
  assert.deepEqual(problems, []);
});

test('Journal/NoPageLoggedAnErrorOrFailedARequest', () => {
  assert.deepEqual(shared.pageProblems(), []);
});
