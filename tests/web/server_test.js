// The page's server (scripts/web_server.js) as its own program, on a folder of its
// own with links leading out: bad requests get their status and leave it serving,
// HEAD is GET without the body, a big file comes whole, many at once stay small in
// memory, and a file with compressed copies comes as the one the request takes. Requests go over raw sockets, so nothing tidies a path on its way.
'use strict';

const {test, before, after} = require('node:test');
const assert = require('assert');
const crypto = require('crypto');
const fs = require('fs');
const net = require('net');
const os = require('os');
const path = require('path');
const readline = require('readline');
const {spawn, spawnSync} = require('child_process');
const zlib = require('zlib');
const raw = require('./raw_http.js');

const kServer = path.resolve(__dirname, '../../scripts/web_server.js');
const kBigBytes = 8 << 20;

let work;
let server;
let port;
let big;
let packedText;

// One request as written, to the server under test (raw_http.js).
function send(method, target, extra = '') {
  return raw.send(port, method, target, extra);
}

// The server's peak resident memory so far, in bytes.
function peakMemory() {
  const status = fs.readFileSync(`/proc/${server.pid}/status`, 'utf8');
  return Number(/^VmHWM:\s+(\d+) kB$/m.exec(status)[1]) * 1024;
}

before(async () => {
  work = fs.mkdtempSync(path.join(os.tmpdir(), 'zader-server-'));
  const page = path.join(work, 'page');
  const outside = path.join(work, 'outside');
  // A sibling whose name starts with the page folder's: only a check of whole
  // folder names keeps it out.
  const sibling = path.join(work, 'page-other');
  for (const folder of [page, path.join(page, 'sub'), outside, sibling]) {
    fs.mkdirSync(folder);
  }
  fs.writeFileSync(path.join(page, 'index.html'), '<p>the page</p>\n');
  fs.writeFileSync(path.join(page, 'page.js'), '// the script\n');
  fs.writeFileSync(path.join(page, 'zader.webmanifest'), '{}\n');
  fs.writeFileSync(path.join(page, 'sub', 'index.html'), '<p>below</p>\n');
  fs.writeFileSync(path.join(outside, 'secret.txt'), 'secret\n');
  fs.writeFileSync(path.join(sibling, 'secret.txt'), 'secret\n');
  big = crypto.randomBytes(kBigBytes);
  fs.writeFileSync(path.join(page, 'zader.wasm'), big);
  fs.symlinkSync('../outside/secret.txt', path.join(page, 'out.txt'));
  fs.symlinkSync('../outside', path.join(page, 'out'));
  fs.symlinkSync('../page-other/secret.txt', path.join(page, 'other.txt'));
  fs.symlinkSync('/etc/passwd', path.join(page, 'passwd'));
  fs.symlinkSync('page.js', path.join(page, 'also.js'));
  // Compressed copies as the build writes them, and a copy that is a link leading out.
  packedText = '// a script the server sends compressed\n'.repeat(50);
  fs.writeFileSync(path.join(page, 'packed.js'), packedText);
  fs.writeFileSync(path.join(page, 'packed.js.gz'), zlib.gzipSync(packedText));
  fs.writeFileSync(path.join(page, 'packed.js.br'), zlib.brotliCompressSync(packedText));
  fs.writeFileSync(path.join(page, 'gzonly.html'), packedText);
  fs.writeFileSync(path.join(page, 'gzonly.html.gz'), zlib.gzipSync(packedText));
  fs.writeFileSync(path.join(outside, 'leak.js'), 'outside\n');
  fs.writeFileSync(path.join(page, 'linked.js'), packedText);
  fs.symlinkSync('../outside/leak.js', path.join(page, 'linked.js.gz'));
  assert.strictEqual(spawnSync('mkfifo', [path.join(page, 'pipe')]).status, 0);

  server = spawn(process.execPath, [kServer, page, '--port', '0'],
                 {stdio: ['ignore', 'pipe', 'inherit']});
  const address = await new Promise((resolve, reject) => {
    server.once('exit', (code) => reject(new Error(`the server exited with ${code}`)));
    readline.createInterface({input: server.stdout}).once('line', resolve);
  });
  port = Number(/^http:\/\/127\.0\.0\.1:(\d+)\/$/.exec(address)[1]);
});

after(() => {
  server.kill();
  fs.rmSync(work, {recursive: true, force: true});
});

// Each bad request, then a good one on the same server. A case is named by its
// path without the first slash.
const kBadRequests = [
  {target: '/%', status: 400},
  {target: '/%zz', status: 400},
  {target: '/%c0%ae', status: 400},
  {target: '/%e2%82', status: 400},
  {target: '//', status: 400},
  {target: '//index.html', status: 400},
  {target: '/%00', status: 400},
  {target: '/index.html%00.js', status: 400},
  {target: 'index.html', status: 400, name: 'index.html without its slash'},
  {target: '/../outside/secret.txt', status: 400},
  {target: '/sub/../index.html', status: 400},
  {target: '/./index.html', status: 400},
  {target: '/%2e%2e/outside/secret.txt', status: 400},
  {target: '/..%2foutside%2fsecret.txt', status: 400},
  {target: '/sub%2findex.html', status: 400},
  {target: '/..%5coutside%5csecret.txt', status: 400},
  {target: '/sub%5Cindex.html', status: 400},
  {target: '/out.txt', status: 404},
  {target: '/out/secret.txt', status: 404},
  {target: '/other.txt', status: 404},
  {target: '/passwd', status: 404},
  {target: '/pipe', status: 404},
  {target: '/sub', status: 404},
  {target: '/missing.js', status: 404},
  {target: `/${'a'.repeat(5000)}`, status: 404, name: 'a name of 5,000 letters'},
];
for (const c of kBadRequests) {
  test(`Server/ABadRequestGetsItsStatusAndTheServerGoesOn/${c.name || c.target.slice(1)}`,
       async () => {
         for (const method of ['GET', 'HEAD']) {
           const reply = await send(method, c.target);
           assert.strictEqual(reply.status, c.status, `${method} ${c.target}`);
           assert.ok(!reply.body.includes('secret'), `${method} ${c.target} served the secret`);
         }
         const next = await send('GET', '/index.html');
         assert.strictEqual(next.status, 200);
         assert.strictEqual(next.body.toString(), '<p>the page</p>\n');
       });
}

const kFiles = [
  {target: '/', type: 'text/html; charset=utf-8', body: '<p>the page</p>\n'},
  {target: '/sub/', type: 'text/html; charset=utf-8', body: '<p>below</p>\n'},
  {target: '/page.js?v=1', type: 'text/javascript; charset=utf-8', body: '// the script\n'},
  {target: '/also.js', type: 'text/javascript; charset=utf-8', body: '// the script\n'},
  {target: '/%70age.js', type: 'text/javascript; charset=utf-8', body: '// the script\n'},
  {target: '/zader.webmanifest', type: 'application/manifest+json', body: '{}\n'},
];
for (const c of kFiles) {
  test(`Server/HeadAnswersAsGetDoesWithoutTheBody/${c.target.slice(1)}`, async () => {
    const get = await send('GET', c.target);
    const head = await send('HEAD', c.target);
    assert.strictEqual(get.status, 200);
    assert.strictEqual(get.body.toString(), c.body);
    assert.strictEqual(get.headers['content-type'], c.type);
    assert.strictEqual(Number(get.headers['content-length']), Buffer.byteLength(c.body));
    assert.strictEqual(head.status, 200);
    assert.strictEqual(head.body.length, 0);
    delete get.headers.date;
    delete head.headers.date;
    assert.deepStrictEqual(head.headers, get.headers);
  });
}

for (const method of ['POST', 'PUT', 'DELETE', 'OPTIONS', 'PATCH', 'TRACE']) {
  test(`Server/OtherMethodsGet405WithAllow/${method}`, async () => {
    const reply = await send(method, '/index.html', 'Content-Length: 0\r\n');
    assert.strictEqual(reply.status, 405);
    assert.strictEqual(reply.headers.allow, 'GET, HEAD');
    const next = await send('GET', '/index.html');
    assert.strictEqual(next.status, 200);
  });
}

test('Server/ABigFileComesWholeAndManyAtOnceStaySmallInMemory', async () => {
  const whole = await send('GET', '/zader.wasm');
  assert.strictEqual(whole.status, 200);
  assert.strictEqual(whole.headers['content-type'], 'application/wasm');
  assert.strictEqual(Number(whole.headers['content-length']), kBigBytes);
  assert.ok(whole.body.equals(big), 'the big file came back changed');

  // 64 requests that each take the first bytes and then read no more: a server that
  // read each file whole would hold 64 copies (512 MB) by the time all have begun.
  const sockets = [];
  await Promise.all(Array.from({length: 64}, () => new Promise((resolve, reject) => {
    const socket = net.connect(port, '127.0.0.1');
    sockets.push(socket);
    socket.on('error', reject);
    socket.once('data', () => {
      socket.pause();
      resolve();
    });
    socket.write('GET /zader.wasm HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n');
  })));
  const peak = peakMemory();
  for (const socket of sockets) {
    socket.destroy();
  }
  assert.ok(peak < 200 * (1 << 20), `the server's peak memory was ${peak} bytes`);
  const next = await send('GET', '/index.html');
  assert.strictEqual(next.status, 200);
});

// What each Accept-Encoding gets of a file with compressed copies beside it: the
// encoding sent (null: the file as it is), and whether the answer says it varies.
const kEncodingCases = [
  {target: '/packed.js', accept: null, sent: null, vary: true},
  {target: '/packed.js', accept: 'gzip', sent: 'gzip', vary: true},
  {target: '/packed.js', accept: 'gzip, deflate, br', sent: 'br', vary: true},
  {target: '/packed.js', accept: 'br;q=0, gzip;q=0.5', sent: 'gzip', vary: true},
  {target: '/packed.js', accept: 'gzip;q=0', sent: null, vary: true},
  {target: '/packed.js', accept: 'identity', sent: null, vary: true},
  {target: '/packed.js', accept: '*', sent: 'br', vary: true},
  {target: '/gzonly.html', accept: 'br', sent: null, vary: true},
  {target: '/gzonly.html', accept: 'br, gzip', sent: 'gzip', vary: true},
  {target: '/page.js', accept: 'gzip, br', sent: null, vary: false},
  {target: '/linked.js', accept: 'gzip', sent: null, vary: false},
];

for (const c of kEncodingCases) {
  test(`Server/ACompressedCopyGoesToARequestThatTakesIt/${c.target.slice(1)}/${c.accept}`,
       async () => {
    const extra = c.accept === null ? '' : `Accept-Encoding: ${c.accept}\r\n`;
    for (const method of ['GET', 'HEAD']) {
      const got = await send(method, c.target, extra);
      assert.strictEqual(got.status, 200);
      assert.strictEqual(got.headers['content-encoding'], c.sent === null ? undefined : c.sent);
      assert.strictEqual(got.headers['vary'], c.vary ? 'Accept-Encoding' : undefined);
      if (method === 'HEAD') {
        assert.strictEqual(got.body.length, 0);
        continue;
      }
      assert.strictEqual(Number(got.headers['content-length']), got.body.length);
      const body = c.sent === 'br' ? zlib.brotliDecompressSync(got.body)
                 : c.sent === 'gzip' ? zlib.gunzipSync(got.body) : got.body;
      const expected = c.target === '/page.js' ? '// the script\n' : packedText;
      assert.strictEqual(body.toString(), expected);
      if (c.sent !== null) {
        assert.ok(got.body.length < body.length / 4, `${got.body.length} bytes sent`);
      }
    }
  });
}
