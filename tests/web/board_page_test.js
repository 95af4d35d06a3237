// The page as `./play --web` serves it: from zader-board (ZADER_BOARD) with --page on
// the built page. Every file comes with the headers and bytes scripts/web_server.js
// gives it, for each Accept-Encoding; bad paths get the same statuses; the API still
// answers beside the page, a listing compressed as asked; and a first load in Chromium
// stays within 150 KB over the wire. Requests go over raw sockets, so nothing tidies a
// path or unpacks a body.
'use strict';

const {test, before, after} = require('node:test');
const assert = require('assert');
const fs = require('fs');
const path = require('path');
const zlib = require('zlib');
const d = require('./page_driver.js');
const {serve} = require('../../scripts/web_server.js');

// The first load's bound over the wire, headers included.
const kFirstLoadBytes = 150 * 1024;
// What Chromium asks for.
const kBrowserEncodings = 'gzip, deflate, br';

let board;
let boardPort;
let reference;
let referencePort;

const {send} = require('./raw_http.js');

// The page's files as the build wrote them, without their compressed copies.
function pageFiles() {
  return fs.readdirSync(d.kPageDir).filter((n) => !/\.(gz|br)$/.test(n)).sort();
}

before(async () => {
  assert.ok(d.kBoard, 'ZADER_BOARD names the zader-board to test');
  board = await d.startBoard(d.kPageDir);
  boardPort = Number(new URL(board.url).port);
  reference = await serve(d.kPageDir, 0);
  referencePort = reference.address().port;
});

after(async () => {
  if (board) {
    await board.close();
  }
  if (reference) {
    await new Promise((resolve) => reference.close(resolve));
  }
});

// The headers both servers must agree on.
const kSameHeaders = ['content-type', 'content-encoding', 'content-length', 'vary',
                      'cache-control'];

// Each Accept-Encoding with the copy it must bring of a file that has both.
const kEncodings = [
  {accept: 'br', encoding: 'br', suffix: '.br'},
  {accept: 'gzip', encoding: 'gzip', suffix: '.gz'},
  {accept: kBrowserEncodings, encoding: 'br', suffix: '.br', name: 'as Chromium asks'},
  {accept: 'br;q=0, gzip', encoding: 'gzip', suffix: '.gz', name: 'br refused'},
  {accept: 'identity', encoding: undefined, suffix: ''},
  {accept: undefined, encoding: undefined, suffix: '', name: 'no Accept-Encoding'},
];

for (const file of ['index.html', 'zader.wasm']) {
  for (const c of kEncodings) {
    test(`${file} comes ${c.encoding || 'as it is'} for ${c.name || c.accept}`, async () => {
      const headers = c.accept === undefined ? {} : {'Accept-Encoding': c.accept};
      const target = file === 'index.html' ? '/' : `/${file}`;
      const got = await send(boardPort, 'GET', target, headers);
      assert.strictEqual(got.status, 200);
      assert.strictEqual(got.headers['content-encoding'], c.encoding);
      assert.strictEqual(got.headers['vary'], 'Accept-Encoding');
      assert.strictEqual(got.headers['cache-control'], 'no-cache');
      assert.strictEqual(got.headers['content-type'],
                         file === 'index.html' ? 'text/html; charset=utf-8' : 'application/wasm');
      assert.ok(got.body.equals(fs.readFileSync(path.join(d.kPageDir, file + c.suffix))),
                `${file}${c.suffix}'s bytes`);
    });
  }
}

test('every file of the page comes as the page\'s own server sends it', async () => {
  for (const file of pageFiles()) {
    for (const c of kEncodings) {
      const headers = c.accept === undefined ? {} : {'Accept-Encoding': c.accept};
      for (const method of ['GET', 'HEAD']) {
        const got = await send(boardPort, method, `/${file}`, headers);
        const want = await send(referencePort, method, `/${file}`, headers);
        const what = `${method} ${file}, ${c.name || c.accept}`;
        assert.strictEqual(got.status, 200, what);
        for (const name of kSameHeaders) {
          assert.strictEqual(got.headers[name], want.headers[name], `${what}: ${name}`);
        }
        assert.ok(got.body.equals(want.body), `${what}: the bytes`);
      }
    }
  }
});

test('a bad or missing path gets the status the page\'s own server gives it', async () => {
  for (const target of ['/nothing.js', '/%zz', '/%c0%ae', '/a%2Fb', '/%00', '/sub/', '//',
                        '/index.html%2f']) {
    const got = await send(boardPort, 'GET', target);
    const want = await send(referencePort, 'GET', target);
    assert.strictEqual(got.status, want.status, target);
  }
});

test('the API answers beside the page', async () => {
  const listing = await send(boardPort, 'GET', '/api/board');
  assert.strictEqual(listing.status, 200);
  assert.match(listing.headers['content-type'], /^application\/json/);
  assert.deepStrictEqual(JSON.parse(listing.body).entries, []);
  // A listing comes compressed by the board itself as the page's requests ask.
  const unpack = {br: zlib.brotliDecompressSync, gzip: zlib.gunzipSync};
  for (const [accept, encoding] of [['br', 'br'], [kBrowserEncodings, 'br'], ['gzip', 'gzip'],
                                    ['identity', undefined]]) {
    const got = await send(boardPort, 'GET', '/api/board?period=today',
                           {'Accept-Encoding': accept});
    assert.strictEqual(got.headers['content-encoding'], encoding, accept);
    assert.strictEqual(got.headers['vary'], 'Accept-Encoding', accept);
    const text = encoding ? unpack[encoding](got.body) : got.body;
    assert.deepStrictEqual(JSON.parse(text).entries, [], accept);
  }
  const health = await send(boardPort, 'GET', '/healthz');
  assert.deepStrictEqual(JSON.parse(health.body), {ok: true});
  const refused = await send(boardPort, 'POST', '/api/games');
  assert.strictEqual(refused.status, 401);
});

test('every file of the page, as Chromium asks for it, is within the first load\'s bound',
     async () => {
       let total = 0;
       for (const file of pageFiles()) {
         total += (await send(boardPort, 'GET', `/${file}`,
                              {'Accept-Encoding': kBrowserEncodings})).bytes;
       }
       assert.ok(total <= kFirstLoadBytes, `${total} bytes`);
     });

test('a first load in Chromium from the board stays within 150 KB', async () => {
  const session = await d.start(d.kPageDir);
  try {
    const {total, files} = await d.firstLoad(session);
    const wasm = files.find((f) => f.name === 'zader.wasm');
    assert.ok(wasm, `zader.wasm among ${files.map((f) => f.name)}`);
    assert.strictEqual(wasm.encoding, 'br');
    assert.ok(total <= kFirstLoadBytes, `${total} bytes: ${JSON.stringify(files)}`);
  } finally {
    await session.close();
  }
});
