// The best games in the page, in headless Chromium: a game played in the page is kept in
// the browser's storage as a record that the wasm zader-sim proves (and the native one,
// given ZADER_NATIVE_SIM); a kept record replays in the page to the state it was kept in,
// and a record of the native tests/records dropped onto the page to its final dump; a
// record that does not parse shows the refusal and the game plays on; storage that is
// switched off or full keeps nothing and the list says so.
'use strict';

const {test, before, after} = require('node:test');
const assert = require('node:assert/strict');
const fs = require('fs');
const os = require('os');
const path = require('path');
const {spawnSync} = require('child_process');
const d = require('./page_driver.js');

let session;

before(async () => {
  session = await d.start();
});

after(async () => {
  if (session) {
    await session.close();
  }
});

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

test('BestGames/AGameEndedInThePageIsKeptAndItsRecordProves', {timeout: 120000}, async () => {
  const {page, problems} = await d.openPage(session);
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
  // The page reloads into the replay, which ends where the game was kept: the page then
  // shows what the program wrote, its dump and its end line.
  await page.waitForFunction(() => document.getElementById('stage').classList.contains('text'),
                             {timeout: 60000, polling: 50});
  const shown = await d.shownText(page);
  const finalDump = games[0].text.match(/\n# final (.*)\n$/)[1];
  const same = (dump) => dump.replace(/"ms":[0-9.]+,/, '').replace(/"lastTick":[0-9]+,/, '');
  const lines = shown.split('\n').filter((l) => l.startsWith('{'));
  assert.match(lines[lines.length - 1], /^\{"end":"script","frame":\d+/);
  assert.equal(same(lines[lines.length - 2]), same(finalDump));
  assert.equal((await page.evaluate(kept)).length, 1, 'a replay is never kept');
  assert.deepEqual(problems, []);
});

test('BestGames/ARecordThatDoesNotParseShowsTheRefusalAndTheGamePlaysOn', {timeout: 60000},
     async () => {
  const {page} = await d.openPage(session, {beforeLoad: () => {
    sessionStorage.setItem('zader-replay',
                           JSON.stringify({text: '#! zader-sim\nset score 0009990\n', game: 0}));
  }});
  await page.waitForFunction(() => !document.getElementById('best').hidden, {timeout: 10000});
  const notice = await page.$eval('#best .notice', (p) => p.textContent);
  assert.match(notice, /^The record was refused: the record: line 2: set score 0009990: /);
  await d.waitForPhase(page, 1);  // the game starts all the same
});

test('BestGames/ARecordFileDroppedOntoThePageReplaysItsLastGame', {timeout: 90000}, async () => {
  const record = fs.readFileSync(path.join(d.kSourceDir, 'tests/records/hyperspace_death.rec'),
                                 'latin1');
  const {page} = await d.openPage(session);
  await d.waitForPhase(page, 0);
  await page.evaluate((text) => {
    const data = new DataTransfer();
    data.items.add(new File([text], 'hyperspace_death.rec', {type: 'text/plain'}));
    document.dispatchEvent(new DragEvent('drop', {dataTransfer: data, bubbles: true,
                                                  cancelable: true}));
  }, record);
  await page.waitForFunction(() => document.getElementById('stage').classList.contains('text'),
                             {timeout: 60000, polling: 50});
  const lines = (await d.shownText(page)).split('\n').filter((l) => l.startsWith('{'));
  const same = (dump) => dump.replace(/"ms":[0-9.]+,/, '').replace(/"lastTick":[0-9]+,/, '');
  assert.equal(same(lines[lines.length - 2]), same(record.match(/\n# final (.*)\n$/)[1]));
  assert.match(lines[lines.length - 1], /^\{"end":"exit","code":0,/);
});

for (const storage of ['off', 'full']) {
  test(`BestGames/StorageThatIsSwitchedOffOrFullKeepsNothingAndTheListSaysSo/${storage}`,
       {timeout: 60000}, async () => {
    const {page} = await d.openPage(session, {beforeLoad: storage === 'full' ? () => {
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
  });
}
