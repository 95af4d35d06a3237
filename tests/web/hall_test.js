// The Hall of fame in the page, in headless Chromium against a real zader-board (SQLite in
// a temporary folder, proving with the native zader-sim): a game played and kept in the
// page is submitted, proved and ranked today; the listing marks the player's own entries
// and shows a name with markup as text; an entry replays in the page; the key copied to
// another browser makes the entries its own; a submission made offline is sent by itself
// once the page is online; a board at another origin, given by ?board=, allows the page by
// CORS, and its refusal of a forged claim is shown with the reason. The board's progress
// is read from the page's own list, the game's from its exports.
'use strict';

const {test, before, after} = require('node:test');
const assert = require('node:assert/strict');
const childProcess = require('child_process');
const crypto = require('crypto');
const fs = require('fs');
const os = require('os');
const path = require('path');
const readline = require('readline');
const d = require('./page_driver.js');

const kBoard = process.env.ZADER_BOARD_EXE || path.join(d.kSourceDir, 'build/zader-board');
const kNativeSim = process.env.ZADER_NATIVE_SIM || path.join(d.kSourceDir, 'build/zader-sim');
if (!fs.existsSync(kBoard) || !fs.existsSync(kNativeSim)) {
  console.log(`# skipped: no ${kBoard} (a native build with -DZADER_BOARD=ON) or no ${kNativeSim}`);
  process.exit(77);
}
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'zader-hall-'));
let session = null;   // the browser, and the page's own server for the other origin
let board = null;     // {child, address} of the board serving the page
const pages = [];

// A board on a fresh SQLite database, serving the page and allowing `origins` by CORS.
function startBoard(name, origins = []) {
  const args = ['--port', '0', '--database', path.join(work, `${name}.sqlite`),
    '--page', d.kPageDir, '--sim', kNativeSim, '--workers', '2',
    '--table', path.join(d.kSourceDir, 'data/Colision.tbl'), '--submissions-per-hour', '0',
    '--address-submissions-per-hour', '0', '--work-dir', fs.mkdtempSync(path.join(work, 'w-'))];
  for (const origin of origins) {
    args.push('--origin', origin);
  }
  const child = childProcess.spawn(kBoard, args, {stdio: ['ignore', 'pipe', 'inherit']});
  return new Promise((resolve, reject) => {
    child.once('exit', (code) => reject(new Error(`the board ended: ${code}`)));
    readline.createInterface({input: child.stdout}).once('line', (line) => {
      resolve({child, address: line.trim().replace(/\/$/, '')});
    });
  });
}

function stopBoard(running) {
  return new Promise((resolve) => {
    running.child.once('exit', resolve);
    running.child.kill('SIGTERM');
  });
}

before(async () => {
  session = await d.start();
  board = await startBoard('board');
});

after(async () => {
  if (board) {
    await stopBoard(board);
  }
  if (session) {
    await session.close();
  }
  fs.rmSync(work, {recursive: true, force: true});
});

function record(name) {
  return fs.readFileSync(path.join(d.kSourceDir, 'tests/records', name), 'latin1');
}

// The notes of a record's games: [{game, score, level, frames}].
function notes(text) {
  return [...text.matchAll(/^# game (\d+) score (\d{7}) level (\d+) end \d+ frames (\d+)/gm)]
      .map((m) => ({game: Number(m[1]), score: m[2], level: Number(m[3]), frames: Number(m[4])}));
}

// A record as the page keeps it, its last game the kept one.
function keptGame(file, text) {
  const last = notes(text).pop();
  return {text, score: last.score, level: last.level, game: last.game, frames: last.frames,
          at: '2027-01-04T12:00:00Z', file};
}

// Another player's submission, sent as a client of the board does, and proved.
async function submitAs(name, text) {
  const key = crypto.randomBytes(16).toString('hex');
  const sent = await fetch(`${board.address}/api/games?name=${encodeURIComponent(name)}`, {
    method: 'POST', body: text, headers: {Authorization: `Bearer ${key}`}});
  assert.equal(sent.status, 202);
  const {id} = await sent.json();
  for (;;) {
    const status = await (await fetch(`${board.address}/api/games/${id}`)).json();
    if (status.status !== 'pending') {
      assert.equal(status.status, 'proved', JSON.stringify(status));
      return id;
    }
    await new Promise((resolve) => setTimeout(resolve, 50));  // the board's queue, not a bound
  }
}

// A page of the game at `url` in a browser context of its own, answering the name's
// question with `name` (and counting the questions) and the key's with `keys.shift()`.
async function openAt(url, {name = null, keys = [], beforeLoad = null, beforeLoadArgs} = {}) {
  const opened = await d.openPage({browser: session.browser, url},
                                  {beforeLoad, beforeLoadArgs});
  opened.asked = 0;
  opened.page.on('dialog', (dialog) => {
    if (dialog.message().startsWith('Your name')) {
      ++opened.asked;
      dialog.accept(name);
    } else {
      dialog.accept(keys.shift());
    }
  });
  pages.push(opened);
  return opened;
}

const progress = (page, row) => page.evaluate(
    (r) => document.querySelectorAll('#best tr')[r].querySelector('td.sent').textContent, row);

// Waits until the kept game of row `row` of the Best games list shows progress matching
// `pattern`, and returns it.
async function waitForProgress(page, row, pattern, timeout = 120000) {
  await page.waitForFunction((r, source) => {
    const rows = document.querySelectorAll('#best tr');
    const cell = rows[r] && rows[r].querySelector('td.sent');
    return cell !== null && cell !== undefined && new RegExp(source).test(cell.textContent);
  }, {timeout, polling: 50}, row, pattern.source);
  return progress(page, row);
}

async function clickButton(page, within, label) {
  await page.waitForFunction((w, l) => [...document.querySelectorAll(`${w} button`)].some(
      (b) => b.textContent === l && b.checkVisibility()), {timeout: 20000, polling: 20},
  within, label);
  await page.$$eval(`${within} button`, (buttons, l) => buttons.find(
      (b) => b.textContent === l && b.checkVisibility()).click(), label);
}

// The Hall of fame's rows once it shows `count` of them: rank, name, mine, score.
async function hallRows(page, count) {
  await page.waitForFunction((n) => {
    const panel = document.getElementById('hall');
    return panel && !panel.hidden && panel.querySelectorAll('.entry').length === n &&
           !panel.querySelector('.said');
  }, {timeout: 20000, polling: 20}, count);
  return page.$$eval('#hall .entry', (rows) => rows.map((r) => ({
    rank: r.children[0].textContent, name: r.querySelector('.name').textContent,
    mine: r.classList.contains('mine'), score: r.children[r.children.length - 3].textContent,
    markup: r.querySelector('.name').children.length})));
}

const kept = () => JSON.parse(localStorage.getItem('zader-best') || '[]');
const points = (score) => `${Number(score).toLocaleString('en-US')} points`;

test('HallOfFame/AKeptGameIsProvedRankedMarkedAsOwnAndAnEntryReplaysInThePage',
     {timeout: 240000}, async () => {
  const other = record('hyperspace_death.rec');
  const best = notes(other).reduce((a, g) => (g.score > a.score ? g : a));
  await submitAs('<i>Bob</i>', other);

  const opened = await openAt(`${board.address}/`, {name: 'Ada'});
  const {page, problems} = opened;
  // A game played to its end in the page, and kept.
  await d.waitForPhase(page, 1);
  await d.waitForFrames(page, 30);
  await d.tap(page, 'Space');
  await page.keyboard.down('Escape');
  await d.waitForPhase(page, 2);
  await page.keyboard.up('Escape');
  await page.waitForFunction(() => JSON.parse(localStorage.getItem('zader-best') || '[]')
                                       .length === 1, {timeout: 10000, polling: 20});
  const mine = (await page.evaluate(kept))[0];
  assert.equal(await page.evaluate(() => performance.getEntriesByType('resource').some(
      (e) => e.name.endsWith('/hall.js'))), false, 'the Hall of fame is fetched when asked for');

  // Submit: the name is asked once; the game is proved and ranked today.
  await page.click('#best-button');
  await clickButton(page, '#best', 'Submit');
  assert.equal(await waitForProgress(page, 1, /^proved/), 'proved: rank 2 today');
  await page.evaluate(() => {
    localStorage.removeItem('zader-board-sent');
    ZaderBest.refresh();
  });
  await clickButton(page, '#best', 'Submit');
  assert.equal(await waitForProgress(page, 1, /^proved/), 'proved: rank 2 today');
  assert.equal(opened.asked, 1, 'the name is asked for once');
  assert.equal(await page.evaluate(() => localStorage.getItem('zader-board-outbox')), '[]');

  // The Hall of fame beside the list: the other player's name as text, the own entry marked.
  await clickButton(page, '#best', 'Hall of fame');
  assert.deepEqual(await hallRows(page, 2), [
    {rank: '1', name: '<i>Bob</i>', mine: false, score: best.score, markup: 0},
    {rank: '2', name: 'Ada', mine: true, score: mine.score, markup: 0}]);
  for (const period of ['This month', 'All time']) {
    await clickButton(page, '#hall', period);
    assert.equal((await hallRows(page, 2)).map((r) => r.name).join(), '<i>Bob</i>,Ada', period);
  }
  // Another rule set has a board of its own, empty here.
  await page.select('#hall select', 'ships-1');
  await page.waitForFunction(() => {
    const said = document.querySelector('#hall .said');
    return said !== null && said.textContent === 'No entry yet.';
  }, {timeout: 20000, polling: 20});
  await page.select('#hall select', 'standard');
  await hallRows(page, 2);

  // The key, shown here and given to another browser, makes Ada's entry its own there.
  await clickButton(page, '#hall', 'Show my key');
  const key = await page.$eval('#hall .key', (k) => k.textContent);
  assert.equal(key, await page.evaluate((a) => localStorage.getItem(`zader-board-key:${a}`),
                                        board.address));
  assert.match(key, /^[0-9a-f]{32}$/);
  const second = await openAt(`${board.address}/`, {keys: [key]});
  await d.waitForPhase(second.page, 1);
  // The button beside "Best games" opens the Hall of fame at once.
  await clickButton(second.page, '#stage', 'Hall of fame');
  assert.equal(await second.page.$eval('#best', (p) => p.hidden), true);
  assert.deepEqual((await hallRows(second.page, 2)).map((r) => r.mine), [false, false]);
  await clickButton(second.page, '#hall', 'Use a key from another device');
  await second.page.waitForFunction(() => document.querySelector('#hall .entry.mine') !== null,
                                    {timeout: 20000, polling: 20});
  assert.deepEqual((await hallRows(second.page, 2)).map((r) => r.mine), [false, true]);

  // A tap on an entry replays it in the page, under its label, to its end in words.
  await page.$$eval('#hall .entry', (rows) => rows[0].click());
  assert.equal(await d.replayEnd(page), `Replay over: ${points(best.score)}`);
  assert.match(await page.$eval('#replay-label', (p) => p.textContent),
               new RegExp(`^Replay: Hall of fame, rank 1 of all time, <i>Bob</i>: ${best.score}, ` +
                          '\\d+:\\d\\d$'));
  assert.equal(await d.shownText(page), null);
  const lines = (await d.programOutput(page)).filter((l) => l.startsWith('{'));
  assert.match(lines[lines.length - 1], /^\{"end":"(script|exit)"/);
  assert.deepEqual(problems, []);
});

test('HallOfFame/ASubmissionMadeOfflineIsSentByItselfOnceThePageIsOnline', {timeout: 180000},
     async () => {
  const game = keptGame('20270104-120000-game3.rec', record('several_games.rec'));
  const opened = await openAt(`${board.address}/`, {
    name: 'Cy', beforeLoad: (entry) => {
      if (!localStorage.getItem('zader-best')) {
        localStorage.setItem('zader-best', JSON.stringify([entry]));
      }
    }, beforeLoadArgs: [game]});
  const {page, problems} = opened;
  // The worker keeps the page's files, the Hall of fame's among them, for offline play.
  await page.waitForFunction(() => navigator.serviceWorker.controller !== null,
                             {timeout: 20000});
  await d.waitForPhase(page, 1);
  await page.setOfflineMode(true);
  await page.evaluate(() => ZaderBest.open(true));
  await clickButton(page, '#best', 'Submit');
  assert.equal(await waitForProgress(page, 1, /^waiting/),
               'waiting: sent when the page is online again');
  assert.equal(await page.evaluate(() => JSON.parse(localStorage.getItem('zader-board-outbox'))
                                             .map((o) => o.file).join()), game.file);
  // Offline through a reload, it still waits; online again, it is sent and proved.
  await page.reload();
  await d.waitForPhase(page, 1);
  await page.evaluate(() => ZaderBest.open(true));
  assert.match(await progress(page, 1), /^waiting: /);
  await page.setOfflineMode(false);
  assert.match(await waitForProgress(page, 1, /^proved/), /^proved: rank \d+ today$/);
  assert.equal(await page.evaluate(() => localStorage.getItem('zader-board-outbox')), '[]');
  assert.equal(opened.asked, 1);
  assert.deepEqual(problems.filter((p) => !p.includes('ERR_INTERNET_DISCONNECTED')), []);
});

test('HallOfFame/ABoardAtAnotherOriginGivenByTheAddressAllowsThePageByCors', {timeout: 180000},
     async () => {
  const pageOrigin = session.url.replace(/\/$/, '');
  const other = await startBoard('other', [pageOrigin]);
  try {
    const game = keptGame('20270104-120000-game1.rec', record('help_save.rec'));
    // A game whose record claims more than its replay gives.
    const forged = keptGame('20270104-130000-game1.rec', record('hyperspace_death.rec')
        .replace('# game 1 score 0000230', '# game 1 score 0000990'));
    const url = `${session.url}?board=${encodeURIComponent(other.address)}`;
    const {page, problems} = await openAt(url, {
      name: 'Di', beforeLoad: (entries) => {
        if (!localStorage.getItem('zader-best')) {
          localStorage.setItem('zader-best', JSON.stringify(entries));
        }
      }, beforeLoadArgs: [[game, forged]]});
    await d.waitForPhase(page, 1);
    await page.evaluate(() => ZaderBest.open(true));
    // The submission carries the key, so the browser asks the board first (a preflight).
    await clickButton(page, '#best', 'Submit');
    assert.equal(await waitForProgress(page, 1, /^proved/), 'proved: rank 1 today');
    const keys = await page.evaluate(() => Object.keys(localStorage).filter(
        (k) => k.startsWith('zader-board-key:')));
    assert.deepEqual(keys, [`zader-board-key:${other.address}`], 'a key for that board only');
    // The refusal says why, beside the game it is of.
    await page.$$eval('#best tr', (rows) => [...rows[2].querySelectorAll('button')].find(
        (b) => b.textContent === 'Submit').click());
    assert.match(await waitForProgress(page, 2, /^refused/), /^refused: .*0000990/);
    assert.equal(await progress(page, 1), 'proved: rank 1 today');
    await clickButton(page, '#best', 'Hall of fame');
    assert.deepEqual((await hallRows(page, 1)).map((r) => [r.name, r.mine, r.score]),
                     [['Di', true, game.score]]);
    await page.$$eval('#hall .entry', (rows) => rows[0].click());
    assert.equal(await d.replayEnd(page), `Replay over: ${points(game.score)}`);
    assert.deepEqual(problems, []);
  } finally {
    await stopBoard(other);
  }
});

test('HallOfFame/NoPageLoggedAnErrorOrFailedARequest', () => {
  assert.ok(pages.length >= 4);
  assert.deepEqual(pages.flatMap((p) => p.problems)
                       .filter((p) => !p.includes('ERR_INTERNET_DISCONNECTED')), []);
});
