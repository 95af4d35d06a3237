// The best games in the page, in headless Chromium: a game played in the page is kept in
// the browser's storage as a record that the wasm zader-sim proves (and the native one,
// given ZADER_NATIVE_SIM); a kept record replays in the page to the state it was kept in,
// a record of the native tests/records dropped onto the page and an hour's session of the
// scripted player to their final dumps, each under its label and ending in words, the
// last game's screen that of the whole session; Stop and Escape held end a replay,
// which leaves the player's settings as they were; a file that
// is empty, too big, not text or not a record says so on the page and the game plays on;
// storage that is switched off or full keeps nothing and the list says so.
'use strict';

const nodeTest = require('node:test');
const {before, after} = nodeTest;

// The two long replays run as a CTest test of their own (web.BestGamesLongReplays) beside
// the rest (web.BestGames): ZADER_BEST_PART=long runs only them, =rest every other test,
// and without it the file runs whole.
const kLongReplays = /^BestGames\/(ADroppedRecordsLastGameEndsOnTheScreen|AnHoursSession)/;
function test(name, options, fn) {
  const part = process.env.ZADER_BEST_PART;
  const long = kLongReplays.test(name);
  const runs = !part || (part === 'long') === long;
  const other = long ? 'web.BestGamesLongReplays' : 'web.BestGames';
  return nodeTest.test(name, {...options, skip: runs ? false : `run by ${other}`}, fn);
}
const assert = require('node:assert/strict');
const fs = require('fs');
const os = require('os');
const path = require('path');
const {spawnSync} = require('child_process');
const d = require('./page_driver.js');

const kRecordPlayerJs = process.env.ZADER_RECORD_PLAYER_JS ||
                        path.join(d.kSourceDir, 'build-web/zader-record-player.js');

const shared = d.sharedSession(before, after);
const open = shared.open;

// zader-sim --verify on `text` (the wasm one under node, or a native one).
function verify(text, native) {
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'zader-web-best-'));
  try {
    fs.copyFileSync(path.join(d.kSourceDir, 'data', 'Colision.tbl'), path.join(work, 'Colision.tbl'));
    fs.writeFileSync(path.join(work, 'kept.rec'), text, 'latin1');
    const command = native ? [native, ['--verify', 'kept.rec']]
                           : [process.execPath, ['--no-experimental-fetch',
                                                 process.env.ZADER_SIM_JS ||
                                                     path.join(d.kSourceDir, 'build-web/zader-sim.js'),
                                                 '--verify', 'kept.rec']];
    const run = spawnSync(command[0], command[1], {cwd: work, encoding: 'latin1'});
    return {status: run.status, out: run.stdout, err: run.stderr};
  } finally {
    fs.rmSync(work, {recursive: true, force: true});
  }
}

const kept = () => JSON.parse(localStorage.getItem('zader-best') || '[]');

// A dump as another run of the same record gives it: the clocks of its own run left out.
const same = (dump) => dump.replace(/"ms":[0-9.]+,/, '').replace(/"lastTick":[0-9]+,/, '');

// The score of a record's note in the page's words: 0001230 is "1,230 points".
function points(score) {
  const n = Number(score);
  return `${n.toLocaleString('en-US')} point${n === 1 ? '' : 's'}`;
}

// The note of a record's last game.
function lastNote(text) {
  const notes = [...text.matchAll(/^# game (\d+) score (\d{7}) level \d+ end \d+ frames (\d+)/gm)];
  const last = notes[notes.length - 1];
  return {game: Number(last[1]), score: last[2], frames: Number(last[3])};
}

test('BestGames/AGameEndedInThePageIsKeptAndItsRecordProves', {timeout: 120000}, async () => {
  const {page, problems} = await open();
  await d.waitForPhase(page, 1);
  await d.waitForFrames(page, 30);
  await d.tap(page, 'Space');
  await page.keyboard.down('Escape');  // the game ends; held on, the program ends too
  await d.waitForPhase(page, 2);
  await page.keyboard.up('Escape');
  await page.waitForFunction(() => JSON.parse(localStorage.getItem('zader-best') || '[]').length === 1,
                             {timeout: 10000, polling: 20});
  const games = await page.evaluate(kept);
  assert.equal(games[0].game, 1);
  assert.match(games[0].file, /^\d{8}-\d{6}-game1\.rec$/);
  assert.match(games[0].text, /^#! zader-sim --time-of-day \d+ --dump-at-exit --check-crc32 Colision\.tbl=[0-9a-f]{8} --made-by zader-/);
  assert.match(games[0].text, /\n# game 1 score \d{7} level 1 end \d+ frames \d+ at \d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ\n# final \{/);
  const wasm = verify(games[0].text, null);
  assert.equal(wasm.status, 0, wasm.out + wasm.err);
  assert.match(wasm.out, /^\{"verified":true,"games":\[\{"game":1,/);
  if (process.env.ZADER_NATIVE_SIM) {
    const native = verify(games[0].text, process.env.ZADER_NATIVE_SIM);
    assert.equal(native.status, 0, native.out + native.err);
  }

  // The list shows it; its replay reloads the page and ends where the game was kept.
  await page.click('#best-button');
  const rows = await page.$$eval('#best tr', (trs) => trs.length);
  assert.equal(rows, 2);
  await page.$$eval('#best button',
                    (buttons) => buttons.find((b) => b.textContent === 'Replay').click());
  // The page reloads into the replay, which ends where the game was kept: the page says
  // so in words over the picture, and what the program wrote, its dump and its end
  // line, is the tests' to read.
  const words = await d.replayEnd(page);
  assert.equal(words, `Replay over: ${points(games[0].score)}`);
  assert.match(await page.$eval('#replay-label', (p) => p.textContent),
               new RegExp(`^Replay: rank 1: ${games[0].score}, \\d+:\\d\\d$`));
  assert.equal(await d.shownText(page), null, 'the picture stays, with no dump over it');
  const finalDump = games[0].text.match(/\n# final (.*)\n$/)[1];
  const lines = (await d.programOutput(page)).filter((l) => l.startsWith('{'));
  assert.match(lines[lines.length - 1], /^\{"end":"script","frame":\d+/);
  assert.equal(same(lines[lines.length - 2]), same(finalDump));
  assert.equal((await page.evaluate(kept)).length, 1, 'a replay is never kept');
  assert.deepEqual(problems, []);
});

test('BestGames/ARecordThatDoesNotParseShowsTheRefusalAndTheGamePlaysOn', {timeout: 60000},
     async () => {
  const {page} = await open({beforeLoad: () => {
    sessionStorage.setItem('zader-replay-text', '#! zader-sim\nset score 0009990\n');
    sessionStorage.setItem('zader-replay', JSON.stringify({game: 0, label: 'a script'}));
  }});
  // Said on the page itself; the list stays closed, and says it too when opened.
  await page.waitForFunction(() => !document.getElementById('notice').hidden, {timeout: 10000});
  const notice = await page.$eval('#notice', (p) => p.textContent);
  assert.match(notice, /^The record was refused: the record: line 2: set score 0009990: /);
  assert.equal(await page.$eval('#best', (p) => p.hidden), true);
  await d.waitForPhase(page, 1);  // the game starts all the same
  await page.keyboard.press('F2');
  assert.match(await page.$eval('#best .notice', (p) => p.textContent),
               /^The record was refused: the record: line 2: set score 0009990: /);
});

test('BestGames/ARecordFileDroppedOntoThePageReplaysItsLastGame', {timeout: 90000}, async () => {
  const record = fs.readFileSync(path.join(d.kSourceDir, 'tests/records/hyperspace_death.rec'),
                                 'latin1');
  const {page} = await open();
  await d.waitForPhase(page, 0);
  await d.dropFile(page, 'hyperspace_death.rec', record);
  const note = lastNote(record);
  assert.equal(await d.replayEnd(page), `Replay over: ${points(note.score)}`);
  assert.match(await page.$eval('#replay-label', (p) => p.textContent),
               new RegExp(`^Replay: hyperspace_death\\.rec, game ${note.game}: ${note.score}, ` +
                          '\\d+:\\d\\d$'));
  assert.equal(await d.shownText(page), null);
  const lines = (await d.programOutput(page)).filter((l) => l.startsWith('{'));
  assert.equal(same(lines[lines.length - 2]), same(record.match(/\n# final (.*)\n$/)[1]));
  assert.match(lines[lines.length - 1], /^\{"end":"exit","code":0,/);
});

// A replay leaves out what the game draws long before the game it shows, whose screen
// is cleared first: the shown game still ends on the screen of the whole session, pixel
// for pixel. The record's last game starts at its frame 19,098 and ends the session with
// Escape at the game over, which draws nothing more; zader-sim takes its picture there
// (the record as a plain script, which may say `raw`).
test('BestGames/ADroppedRecordsLastGameEndsOnTheScreenOfTheWholeSession', {timeout: 150000},
     async () => {
  const record = fs.readFileSync(path.join(d.kSourceDir, 'tests/records/saucer_kill.rec'),
                                 'latin1');
  const commands = record.slice(0, record.lastIndexOf('\n# final ') + 1)
                       .replace(/^(#! .*) --made-by \S+/, '$1');
  assert.ok(commands.endsWith('down 1\nframes 1\n'));
  const sim = d.runSim(commands.slice(0, -'down 1\nframes 1\n'.length) + 'raw end.raw\nquit\n');
  const expected = sim.files['end.raw'];
  assert.equal(expected.length, 640 * 480);
  const {page} = await open();
  await d.waitForPhase(page, 0);
  await d.dropFile(page, 'saucer_kill.rec', record);
  assert.equal(await d.replayEnd(page, 120000), `Replay over: ${points(lastNote(record).score)}`);
  const shown = await page.evaluate(() => {
    const at = Module._zader_test_pixels();
    return Array.from(Module.HEAPU8.subarray(at, at + 640 * 480));
  });
  const differing = shown.filter((c, i) => c !== expected[i]).length;
  assert.equal(differing, 0, `${differing} pixels differ from the whole session's`);
});

// The page's memory grows as a long record needs: an hour of the scripted player (past the
// 16 MB the page starts with), replayed from the list, ends at its final dump.
test('BestGames/AnHoursSessionReplayedFromTheListEndsAtItsFinalState', {timeout: 240000},
     async () => {
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'zader-web-hour-'));
  let record;
  try {
    fs.copyFileSync(path.join(d.kSourceDir, 'data', 'Colision.tbl'), path.join(work, 'Colision.tbl'));
    fs.copyFileSync(path.join(d.kSourceDir, 'data', 'zaderdata'), path.join(work, 'zaderdata'));
    const run = spawnSync(process.execPath, ['--no-experimental-fetch', kRecordPlayerJs, 'hour',
                                             'hour.rec', '1'], {cwd: work, encoding: 'utf8'});
    assert.equal(run.status, 0, run.stderr);
    record = fs.readFileSync(path.join(work, 'hour.rec'), 'latin1');
  } finally {
    fs.rmSync(work, {recursive: true, force: true});
  }
  assert.ok(record.length > 400 * 1024, `${record.length} bytes`);
  const note = lastNote(record);
  const {page, problems} = await open({beforeLoad: (entry) => {
    if (!sessionStorage.getItem('kept')) {
      sessionStorage.setItem('kept', '1');
      localStorage.setItem('zader-best', JSON.stringify([entry]));
    }
  }, beforeLoadArgs: [{text: record, score: note.score, level: 1, game: note.game,
                       frames: note.frames, at: '2027-01-04T12:00:00Z', file: 'hour.rec'}]});
  await d.waitForPhase(page, 0);
  await page.evaluate(() => ZaderBest.open(true));
  await page.$$eval('#best button',
                    (buttons) => buttons.find((b) => b.textContent === 'Replay').click());
  assert.equal(await d.replayEnd(page, 200000), `Replay over: ${points(note.score)}`);
  const lines = (await d.programOutput(page)).filter((l) => l.startsWith('{'));
  assert.equal(same(lines[lines.length - 2]), same(record.match(/\n# final (.*)\n$/)[1]));
  // The reader holds the record's text once, so an hour's session replays within the
  // page's first 16 MB; the memory grows, to its bound, only for longer ones (the three
  // hours of bench/web_bench.js).
  assert.ok(await page.evaluate(() => Module.HEAP8.length <= 256 * 1024 * 1024),
            'the memory stays within its bound');
  assert.deepEqual(problems, []);
});

// A replay ends when the player says so: the Stop button, or Escape held for a second
// (on the game's clock). The record saves its own settings on the help screen; the
// player's, in the browser's storage, are as they were after it.
for (const how of ['Stop', 'Escape']) {
  test(`BestGames/AReplayStopsAtTheWordAndLeavesThePlayersSettings/${how}`, {timeout: 90000},
       async () => {
    const mine = '203\r\n205\r\n57\r\n200\r\n208\r\n49\r\n28\r\n1\r\n1\r\n';
    const record = fs.readFileSync(path.join(d.kSourceDir, 'tests/records/help_save.rec'),
                                   'latin1');
    const {page} = await open();
    await d.waitForPhase(page, 0);
    // The whole session shown, at its own pace: the replay is stopped in its first game.
    await page.evaluate((text, settings) => {
      sessionStorage.setItem('zader-replay-text', text);
      sessionStorage.setItem('zader-replay', JSON.stringify({game: 0, label: 'help_save.rec'}));
      localStorage.setItem('zader.zaderdata', settings);
    }, record, mine);
    await page.reload();
    await d.waitForPhase(page, 1);
    assert.equal(await page.$eval('#replay-label', (p) => p.textContent), 'Replay: help_save.rec');
    if (how === 'Stop') {
      await page.click('#replay-stop');
    } else {
      await page.keyboard.down('Escape');
    }
    assert.equal(await d.replayEnd(page), 'Replay stopped.');
    if (how === 'Escape') {
      await page.keyboard.up('Escape');
    }
    assert.equal(await page.evaluate(() => localStorage.getItem('zader.zaderdata')), mine);
    // Play starts a game of the player's own.
    await page.click('#replay-play');
    await d.waitForPhase(page, 1);
    assert.equal(await page.evaluate(() => document.getElementById('replay').hidden), true);
  });
}

// A replay that runs to its end after the record saved its settings on the help screen.
test('BestGames/ARecordSavingItsSettingsLeavesThePlayersAsTheyWere', {timeout: 120000},
     async () => {
  const mine = '203\r\n205\r\n57\r\n200\r\n208\r\n49\r\n28\r\n2\r\n1\r\n';
  const record = fs.readFileSync(path.join(d.kSourceDir, 'tests/records/help_save.rec'), 'latin1');
  assert.match(record, /^down 31$/m, 'the record saves on the help screen');
  const {page} = await open();
  await page.evaluate((settings) => localStorage.setItem('zader.zaderdata', settings), mine);
  await d.waitForPhase(page, 0);
  await d.dropFile(page, 'help_save.rec', record);
  await d.replayEnd(page);
  const lines = (await d.programOutput(page)).filter((l) => l.startsWith('{'));
  assert.equal(same(lines[lines.length - 2]), same(record.match(/\n# final (.*)\n$/)[1]));
  assert.equal(await page.evaluate(() => localStorage.getItem('zader.zaderdata')), mine);
});

// Files the page does not replay: each says why on the page itself for a few seconds,
// whether the list is open or not, and the game and the list go on as they were.
const kMaxRecordBytes = 4 * 1024 * 1024;
const kRefusedDrops = [
  {name: 'Empty', file: 'empty.rec', text: '', said: /^The file was not replayed: empty\.rec is empty\.$/},
  {name: 'TooBig', file: 'big.rec', text: 'x'.repeat(kMaxRecordBytes + 1),
   said: /^The file was not replayed: big\.rec is 4,194,305 bytes: a record may be at most 4,194,304 bytes\.$/},
  {name: 'NotText', file: 'picture.png', text: [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0, 0, 0xff],
   said: /^The file was not replayed: picture\.png is not a text file, so not a record\.$/},
  {name: 'RefusedByTheReader', file: 'script.sim', text: '#! zader-sim\nset score 0009990\n',
   said: /^The record was refused: the record: line 2: set score 0009990: /},
];
// One page takes them all in turn: a refusal leaves it as it was for the next.
test('BestGames/ADropThatIsNotARecordSaysWhyAndThePageGoesOn', {timeout: 120000}, async () => {
  const {page} = await open();
  await d.waitForPhase(page, 1);
  await page.evaluate(() => {
    window.notReloaded = true;
  });
  for (const listOpen of [false, true]) {
    await page.evaluate((shown) => ZaderBest.open(shown), listOpen);
    for (const drop of kRefusedDrops) {
      const what = `${drop.name}${listOpen ? ', the list open' : ''}`;
      const frames = await page.evaluate(() => {
        document.getElementById('notice').hidden = true;
        return Module._zader_test_frames();
      });
      await d.dropFile(page, drop.file, drop.text);
      await page.waitForFunction(() => !document.getElementById('notice').hidden,
                                 {timeout: 10000, polling: 20});
      assert.match(await page.$eval('#notice', (p) => p.textContent), drop.said, what);
      // The same page plays on: no reload, frames go on, the list as it was.
      await d.waitForFrames(page, frames + 20);
      assert.equal(await page.evaluate(() => document.getElementById('best').hidden), !listOpen,
                   what);
      assert.equal(await page.evaluate(() => window.notReloaded), true, what);
      assert.equal(await page.evaluate(() => Module._zader_test_phase()), 1, what);
    }
  }
});

for (const storage of ['off', 'full']) {
  test(`BestGames/StorageThatIsSwitchedOffOrFullKeepsNothingAndTheListSaysSo/${storage}`,
       {timeout: 60000}, async () => {
    const {page} = await open({beforeLoad: storage === 'full' ? () => {
      Storage.prototype.setItem = function() {
        throw new DOMException('the storage is full', 'QuotaExceededError');
      };
    } : () => {
      Object.defineProperty(window, 'localStorage', {get() {
        throw new DOMException('the storage is switched off', 'SecurityError');
      }});
    }});
    await d.waitForPhase(page, 1);
    await page.keyboard.press('F2');
    await page.waitForFunction(() => !document.getElementById('best').hidden, {timeout: 5000});
    const said = await page.$eval('#best', (p) => p.textContent);
    assert.match(said, /Games cannot be kept: the browser's storage is full or switched off\./);
    await d.waitForFrames(page, 100);  // plays on
    // A game that ends is not kept, and the page says so where the player looks.
    await page.keyboard.down('Escape');
    await d.waitForPhase(page, 2);
    await page.keyboard.up('Escape');
    await page.waitForFunction(() => !document.getElementById('notice').hidden,
                               {timeout: 10000, polling: 20});
    assert.match(await page.$eval('#notice', (p) => p.textContent),
                 /^Game 1 \(\d{7}\) cannot be kept: the browser's storage is full or switched off\.$/);
  });
}
