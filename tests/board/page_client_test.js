// The page's Hall of fame client (backends/web/page/hall.js) under node against a real
// zader-board: a key made once per board and kept, a submission made offline and sent
// when online, its progress to "proved: rank N today", the listing with the player's own
// entries marked, a name with markup kept as it is, the record fetched for a replay.
// usage: node page_client_test.js BOARD SIM SOURCE
'use strict';
const assert = require('assert');
const childProcess = require('child_process');
const crypto = require('crypto');
const fs = require('fs');
const os = require('os');
const path = require('path');
const readline = require('readline');

const [boardPath, simPath, source] = process.argv.slice(2).map((p) => path.resolve(p));
const {Client, boardAddress} = require(path.join(source, 'backends/web/page/hall.js'));
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'board-page-'));

// zader-sim, or the stand-in over it where its verdict names no rules (as board_client.py).
function verifier() {
  const probe = fs.mkdtempSync(path.join(work, 'probe-'));
  fs.copyFileSync(path.join(source, 'data/Colision.tbl'), path.join(probe, 'Colision.tbl'));
  const run = childProcess.spawnSync(simPath, ['--verify',
    path.join(source, 'tests/records/several_games.rec'), '--max-frames', '1000000'],
  {cwd: probe, timeout: 120000});
  let games = [];
  try {
    games = JSON.parse(run.stdout.toString().trim().split('\n').pop()).games || [];
  } catch (e) {
    games = [];
  }
  if (games.length && games.every((g) => g.rules)) {
    return {sim: simPath, env: process.env};
  }
  return {sim: path.join(source, 'tests/board/stub_sim.py'),
    env: Object.assign({}, process.env, {ZADER_BOARD_REAL_SIM: simPath})};
}

function startBoard() {
  const chosen = verifier();
  const child = childProcess.spawn(boardPath, ['--port', '0', '--database',
    path.join(work, 'board.sqlite'), '--sim', chosen.sim, '--workers', '2', '--table',
    path.join(source, 'data/Colision.tbl'), '--submissions-per-hour', '0'],
  {env: chosen.env, stdio: ['ignore', 'pipe', 'inherit']});
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error('no address in 30 s')), 30000);
    readline.createInterface({input: child.stdout}).once('line', (line) => {
      clearTimeout(timer);
      resolve({child, address: line.trim().replace(/\/$/, '')});
    });
    child.once('exit', (code) => reject(new Error('the board ended: ' + code)));
  });
}

function memoryStorage() {
  const items = new Map();
  return {getItem: (k) => (items.has(k) ? items.get(k) : null),
    setItem: (k, v) => items.set(k, String(v)), items};
}

async function main() {
  assert.strictEqual(boardAddress({search: '?board=https://b.example/', origin: 'https://p'}),
                     'https://b.example');
  assert.strictEqual(boardAddress({search: '', origin: 'https://p'}, ''), 'https://p');
  assert.strictEqual(boardAddress({search: '', origin: 'https://p'}, 'https://b/'), 'https://b');
  assert.strictEqual(boardAddress({search: '?board=https://q', origin: 'https://p'}, 'https://b'),
                     'https://q');
  const {child, address} = await startBoard();
  try {
    const storage = memoryStorage();
    let online = false;
    const client = new Client({board: address, storage, fetch,
      random: (bytes) => crypto.randomFillSync(bytes), online: () => online,
      wait: () => new Promise((done) => setTimeout(done, 20))});
    const key = client.key();
    assert.match(key, /^[0-9a-f]{32}$/);
    assert.strictEqual(client.key(), key, 'the key is kept');
    const other = new Client({board: 'http://other.example', storage, fetch,
      random: (bytes) => crypto.randomFillSync(bytes), online: () => true});
    assert.notStrictEqual(other.key(), key, 'each board its own key');
    client.setName('<b>Ada</b>');

    const record = fs.readFileSync(path.join(source, 'tests/records/several_games.rec'), 'latin1');
    const heard = [];
    const listen = (item, p) => heard.push(Object.assign({file: item.file}, p));
    const last3 = {text: record, file: 'game3.rec', game: 3};
    await client.submit(last3, listen);
    assert.deepStrictEqual(heard.map((p) => p.state), ['waiting'], 'offline: it waits');
    assert.strictEqual(JSON.parse(storage.getItem('zader-board-outbox')).length, 1);
    online = true;
    await client.flush(listen);
    const states = heard.map((p) => p.state);
    assert.strictEqual(states[1], 'queued');
    const last = heard[heard.length - 1];
    assert.strictEqual(last.state, 'proved', JSON.stringify(last));
    assert.strictEqual(last.text, 'proved: rank 1 today');
    assert.ok(heard.every((p) => p.file === 'game3.rec'), 'each step names its game');
    assert.strictEqual(JSON.parse(storage.getItem('zader-board-outbox')).length, 0, 'sent');

    const listing = await client.listing('standard', 'today', 0);
    assert.strictEqual(listing.entries.length, 1);
    assert.ok(listing.entries[0].mine, 'the own entry is marked');
    assert.strictEqual(listing.entries[0].name, '<b>Ada</b>', 'a name is kept as it is');
    assert.strictEqual(await client.record(listing.entries[0].id), record,
                       'the record for a replay');

    // A forged claim is refused with the reason.
    const refused = [];
    await client.submit({text: record.replace('# game 3 score 0002310', '# game 3 score 0009310'),
      file: 'forged.rec', game: 3}, (item, p) => refused.push(p));
    assert.strictEqual(refused[refused.length - 1].state, 'refused');
    assert.match(refused[refused.length - 1].text, /^refused: .*0009310/);
    console.log('page client test: all checks passed');
  } finally {
    child.kill('SIGTERM');
  }
}

main().catch((error) => {
  console.error('page client test FAILED:', error);
  process.exit(1);
});
