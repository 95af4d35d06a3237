// What the browser tests and the benchmark share: the page served on the loopback
// address, Debian's Chromium driven by puppeteer-core (which downloads nothing), the
// wasm zader-sim for expectations, and small readers of the page's test exports.
'use strict';

const fs = require('fs');
const os = require('os');
const path = require('path');
const {spawn, spawnSync} = require('child_process');
const puppeteer = require('puppeteer-core');
const {serve} = require('../../scripts/web_server.js');

const kSourceDir = process.env.ZADER_SOURCE_DIR || path.resolve(__dirname, '../..');
const kPageDir = process.env.ZADER_PAGE_DIR || path.join(kSourceDir, 'build-web/page');
const kSimJs = process.env.ZADER_SIM_JS || path.join(kSourceDir, 'build-web/zader-sim.js');
const kChromium = process.env.ZADER_CHROMIUM || '/usr/bin/chromium';

const kTimerHz = 1193182;
const kFastDivisor = 15360;  // the game's timer divisor: 77.68 ticks a second
const kTickSeconds = kFastDivisor / kTimerHz;

// With ZADER_BOARD (a zader-board program) the page is served by a board of its own,
// as `./play --web` serves it, rather than by scripts/web_server.js.
const kBoard = process.env.ZADER_BOARD || '';

// A board serving `pageDir` on a free port, with its database and proofs in a fresh
// folder and the shipped Colision.tbl; resolves once it prints its address, to the
// address and `close`, which stops it (SIGTERM) and removes the folder.
function startBoard(pageDir, board = kBoard) {
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'zader-board-page-'));
  const child = spawn(board, ['--port', '0', '--page', pageDir, '--workers', '1',
                              '--database', path.join(work, 'board.sqlite'),
                              '--table', path.join(kSourceDir, 'data/Colision.tbl')],
                      {stdio: ['ignore', 'pipe', 'inherit']});
  const ended = new Promise((resolve) => child.on('exit', (code, signal) => resolve(code ?? signal)));
  return new Promise((resolve, reject) => {
    let out = '';
    child.once('error', reject);
    ended.then((code) => reject(new Error(`zader-board ended before it listened (${code})`)));
    child.stdout.on('data', (chunk) => {
      out += chunk;
      const line = out.split('\n')[0];
      if (out.includes('\n') && /^http:\/\/127\.0\.0\.1:[0-9]+\/$/.test(line)) {
        resolve({
          url: line,
          close: async () => {
            child.kill('SIGTERM');
            await ended;
            fs.rmSync(work, {recursive: true, force: true});
          },
        });
      }
    });
  });
}

// Starts the server (of `pageDir`: the page's own, or a board with ZADER_BOARD) and
// the browser; `close` ends both.
async function start(pageDir = kPageDir) {
  let url;
  let stopServer;
  if (kBoard) {
    const board = await startBoard(pageDir);
    url = board.url;
    stopServer = board.close;
  } else {
    const server = await serve(pageDir, 0);
    url = `http://127.0.0.1:${server.address().port}/`;
    stopServer = () => new Promise((resolve) => server.close(resolve));
  }
  const browser = await puppeteer.launch({
    executablePath: kChromium,
    headless: true,
    args: ['--no-sandbox', '--mute-audio', '--disable-background-timer-throttling',
           '--disable-renderer-backgrounding', '--disable-backgrounding-occluded-windows'],
  });
  return {
    url,
    browser,
    close: async () => {
      await browser.close();
      await stopServer();
    },
  };
}

// A first load in a fresh context, as the page's own requests go over the wire (the
// worker's precache, a target of its own, aside): each file once, its bytes as they
// came, headers included. It ends at the title once no request is under way, or with
// `idleMs`, once the network has been idle that long (the benchmark's wider net).
// Resolves to the total and each file's name, bytes and Content-Encoding.
async function firstLoad(session, {idleMs = 0} = {}) {
  const context = await session.browser.createBrowserContext();
  const page = await context.newPage();
  const cdp = await page.createCDPSession();
  await cdp.send('Network.enable');
  const answers = new Map();
  const files = [];
  const underWay = new Set();
  let quiet = null;
  const ended = (id) => {
    underWay.delete(id);
    if (underWay.size === 0 && quiet) {
      quiet();
    }
  };
  cdp.on('Network.requestWillBeSent', (e) => {
    if (e.request.url.startsWith('http')) {
      underWay.add(e.requestId);  // not the page's own blobs, which never go out
    }
  });
  cdp.on('Network.responseReceived', (e) => {
    const headers = Object.fromEntries(Object.entries(e.response.headers)
                                           .map(([k, v]) => [k.toLowerCase(), v]));
    answers.set(e.requestId, {name: new URL(e.response.url).pathname.slice(1) || 'index.html',
                              encoding: headers['content-encoding'] || 'none'});
  });
  cdp.on('Network.loadingFinished', (e) => {
    const answer = answers.get(e.requestId);
    if (answer) {
      files.push(Object.assign({bytes: e.encodedDataLength}, answer));
    }
    ended(e.requestId);
  });
  cdp.on('Network.loadingFailed', (e) => ended(e.requestId));
  await page.goto(session.url);
  await waitForPhase(page, 0);
  if (idleMs > 0) {
    await page.waitForNetworkIdle({idleTime: idleMs});
  } else if (underWay.size > 0) {
    await new Promise((resolve) => {
      quiet = resolve;
    });
  }
  await context.close();
  return {total: files.reduce((sum, f) => sum + f.bytes, 0), files};
}

// What every file of page tests sets up: one server and browser for all its tests
// (`shared.session`), `shared.open` for a page of the game that is counted, and
// `shared.pageProblems()`, what all those pages logged, for the file's last test.
function sharedSession(before, after) {
  const shared = {session: null, pages: []};
  before(async () => {
    shared.session = await start();
  });
  after(async () => {
    if (shared.session) {
      await shared.session.close();
    }
  });
  shared.open = async (options) => {
    const opened = await openPage(shared.session, options);
    shared.pages.push(opened);
    return opened;
  };
  shared.pageProblems = () => shared.pages.flatMap((p) => p.problems);
  return shared;
}

// Readers of the canvas, put into every page before its own scripts: what the page
// shows, not what the program holds.
function canvasReaders() {
  window.zaderTest = {
    pixels() {
      const canvas = document.getElementById('screen');
      return canvas.getContext('2d').getImageData(0, 0, 640, 480).data;
    },
    // Pixels of the box [x0, x1) x [y0, y1) that are not black.
    lit(x0, y0, x1, y1) {
      const d = this.pixels();
      let n = 0;
      for (let y = y0; y < y1; ++y) {
        for (let x = x0; x < x1; ++x) {
          const i = (y * 640 + x) * 4;
          n += d[i] !== 0 || d[i + 1] !== 0 || d[i + 2] !== 0 ? 1 : 0;
        }
      }
      return n;
    },
    // Pixels in a colour other than black, white or grey.
    coloured() {
      const d = this.pixels();
      let n = 0;
      for (let i = 0; i < d.length; i += 4) {
        n += d[i] !== d[i + 1] || d[i + 1] !== d[i + 2] ? 1 : 0;
      }
      return n;
    },
    // The box's pixels as one string, to see whether they changed.
    box(x0, y0, x1, y1) {
      const d = this.pixels();
      let text = '';
      for (let y = y0; y < y1; ++y) {
        for (let x = x0; x < x1; ++x) {
          text += d[(y * 640 + x) * 4 + 1] > 0 ? '#' : '.';
        }
      }
      return text;
    },
    // Places of white plus signs (a bullet) outside the box [x0, x1) x [y0, y1) and the top row.
    plusSigns(x0, y0, x1, y1) {
      const d = this.pixels();
      const white = (x, y) => d[(y * 640 + x) * 4] === 255 && d[(y * 640 + x) * 4 + 2] === 255;
      const black = (x, y) => d[(y * 640 + x) * 4] === 0 && d[(y * 640 + x) * 4 + 1] === 0;
      const found = [];
      for (let y = 40; y < 479; ++y) {
        for (let x = 1; x < 639; ++x) {
          if (x >= x0 && x < x1 && y >= y0 && y < y1) {
            continue;
          }
          if (white(x, y) && white(x - 1, y) && white(x + 1, y) && white(x, y - 1) &&
              white(x, y + 1) && black(x - 1, y - 1) && black(x + 1, y + 1)) {
            found.push([x, y]);
          }
        }
      }
      return found;
    },
  };
}

// A page of the game in its own browser context (its own storage). `problems`
// collects console errors, uncaught exceptions and failed requests.
async function openPage(session, {beforeLoad = null, beforeLoadArgs = [], context = null,
                                  viewport = {width: 800, height: 600}} = {}) {
  const ownContext = context || await session.browser.createBrowserContext();
  const page = await ownContext.newPage();
  await page.setViewport(viewport);
  const problems = [];
  page.on('console', (message) => {
    if (message.type() === 'error') {
      problems.push(`console: ${message.text()}`);
    }
  });
  page.on('pageerror', (error) => problems.push(`exception: ${error.message}`));
  page.on('requestfailed', (request) => problems.push(`request failed: ${request.url()}`));
  page.on('response', (response) => {
    if (response.status() >= 400) {
      problems.push(`HTTP ${response.status()}: ${response.url()}`);
    }
  });
  await page.evaluateOnNewDocument(canvasReaders);
  if (beforeLoad) {
    await page.evaluateOnNewDocument(beforeLoad, ...beforeLoadArgs);
  }
  await page.goto(session.url);
  return {page, problems, context: ownContext};
}

// Waits until the program runs and is in `phase` (0 title, 1 play, 2 game over, 3 help).
async function waitForPhase(page, phase, timeout = 30000) {
  await page.waitForFunction(
      (p) => window.Module && Module.calledRun && Module._zader_test_phase() === p,
      {timeout, polling: 10}, phase);
}

async function waitForFrames(page, frames, timeout = 30000) {
  await page.waitForFunction((n) => Module.calledRun && Module._zader_test_frames() >= n,
                             {timeout, polling: 10}, frames);
}

// Real time passing: for the benchmark only, the tests wait on the game's clock.
function sleep(ms) {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

// Waits until `frames` more frames have ended than now.
async function waitFramesMore(page, frames, timeout = 30000) {
  const now = await page.evaluate(() => Module._zader_test_frames());
  await waitForFrames(page, now + frames, timeout);
}

// Waits until the game's key table has `code` down (1) or up (0).
async function waitForKey(page, code, down, timeout = 30000) {
  await page.waitForFunction((c, v) => Module._zader_test_key_down(c) === v,
                             {timeout, polling: 5}, code, down ? 1 : 0);
}

// Waits until the keyboard has sent the game more bytes than `bytes`.
async function waitForKeyBytes(page, bytes, timeout = 30000) {
  await page.waitForFunction((n) => Module._zader_test_keyboard_bytes() > n,
                             {timeout, polling: 5}, bytes);
}

function keyBytes(page) {
  return page.evaluate(() => Module._zader_test_keyboard_bytes());
}

// Runs the wasm zader-sim on `script` in a fresh directory holding the shipped
// data files (and `files`, name -> contents, over them).
function runSim(script, {seed = 1, files = {}} = {}) {
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'zader-web-sim-'));
  try {
    for (const name of fs.readdirSync(path.join(kSourceDir, 'data'))) {
      fs.copyFileSync(path.join(kSourceDir, 'data', name), path.join(work, name));
    }
    for (const [name, contents] of Object.entries(files)) {
      fs.writeFileSync(path.join(work, name), contents, 'latin1');
    }
    const run = spawnSync(process.execPath,
                          ['--no-experimental-fetch', kSimJs, '--seed', String(seed)],
                          {cwd: work, input: script, encoding: 'latin1'});
    const lines = run.stdout.split('\n').filter((l) => l !== '').map((l) => JSON.parse(l));
    const outputs = {};
    for (const name of fs.readdirSync(work)) {
      outputs[name] = fs.readFileSync(path.join(work, name));
    }
    return {status: run.status, lines, stderr: run.stderr, files: outputs};
  } finally {
    fs.rmSync(work, {recursive: true, force: true});
  }
}

// Waits until a press has reached the game (it has sent more bytes than `before`)
// and `frames` frames have seen it, or the help screen (which has no frames) is up.
async function seen(page, before, frames) {
  await waitForKeyBytes(page, before);
  const now = await page.evaluate(() => Module._zader_test_frames());
  await page.waitForFunction(
      (n) => Module._zader_test_frames() >= n || Module._zader_test_phase() === 3,
      {timeout: 30000, polling: 5}, now + frames);
}

// Presses and releases a key, holding it until the game has taken the press in and,
// on a screen with frames, until `frames` frames have seen it; then waits until the
// release is taken in.
async function tap(page, key, frames = 2) {
  const before = await keyBytes(page);
  await page.keyboard.down(key);
  await seen(page, before, frames);
  const pressed = await keyBytes(page);
  await page.keyboard.up(key);
  await waitForKeyBytes(page, pressed);
}

// Touches through the browser's touch screen (CDP), several fingers at once: `set`
// puts finger `id` at (x, y), `lift` takes it away; each sends every finger down.
async function touchScreen(page) {
  const client = await page.createCDPSession();
  const fingers = new Map();
  const send = (type) => client.send('Input.dispatchTouchEvent', {
    type, touchPoints: [...fingers.entries()].map(([id, [x, y]]) => ({x, y, id})),
  });
  return {
    async set(id, x, y) {
      const known = fingers.has(id);
      fingers.set(id, [x, y]);
      await send(known ? 'touchMove' : 'touchStart');
    },
    async lift(id) {
      // The end names the finger lifted; the others stay down.
      const [x, y] = fingers.get(id);
      fingers.delete(id);
      await client.send('Input.dispatchTouchEvent', {type: 'touchEnd', touchPoints: [{x, y, id}]});
    },
    async cancel() {
      fingers.clear();
      await client.send('Input.dispatchTouchEvent', {type: 'touchCancel', touchPoints: []});
    },
  };
}

// The centre of the touch button labelled `name` (its accessible name), in the viewport.
async function buttonCentre(page, name) {
  return page.evaluate((n) => {
    const button = [...document.querySelectorAll('#pad button')].find(
        (b) => (b.getAttribute('aria-label') || b.textContent) === n && b.offsetParent !== null);
    if (!button) {
      return null;
    }
    const r = button.getBoundingClientRect();
    return [r.left + r.width / 2, r.top + r.height / 2];
  }, name);
}

// Touches the button `name` with finger `id` until the game has seen it, then lifts.
async function touchTap(touch, page, name, {id = 1, frames = 2} = {}) {
  const at = await buttonCentre(page, name);
  if (!at) {
    throw new Error(`no button "${name}" shown`);
  }
  const before = await keyBytes(page);
  await touch.set(id, ...at);
  await seen(page, before, frames);
  const pressed = await keyBytes(page);
  await touch.lift(id);
  await waitForKeyBytes(page, pressed);
}

// The text the page shows instead of the canvas, or null while the canvas shows.
async function shownText(page) {
  return page.evaluate(() => document.getElementById('stage').classList.contains('text') ?
                                 document.getElementById('text').textContent : null);
}

// Waits until a replay has ended (the page says so with Play and Best games), and
// returns those words.
async function replayEnd(page, timeout = 60000) {
  await page.waitForFunction(() => {
    const end = document.getElementById('replay');
    return !end.hidden && end.classList.contains('over');
  }, {timeout, polling: 50});
  return page.$eval('#replay-words', (p) => p.textContent);
}

// What the program wrote (its JSON lines among it), through the page's read-only view.
async function programOutput(page) {
  return page.evaluate(() => Module.zaderTestOutput());
}

// Drops `text` onto the page as the file `name` (bytes when `text` is an array of
// numbers), as a player drags a file there.
async function dropFile(page, name, text) {
  await page.evaluate((n, t) => {
    const data = new DataTransfer();
    const contents = Array.isArray(t) ? new Uint8Array(t) : t;
    data.items.add(new File([contents], n, {type: 'text/plain'}));
    document.dispatchEvent(new DragEvent('drop', {dataTransfer: data, bubbles: true,
                                                  cancelable: true}));
  }, name, text);
}

module.exports = {
  kSourceDir, kPageDir, kChromium, kBoard, kTimerHz, kFastDivisor, kTickSeconds,
  start, startBoard, firstLoad, sharedSession, openPage, waitForPhase, waitForFrames, waitFramesMore, waitForKey, waitForKeyBytes,
  keyBytes, sleep, runSim, tap, touchScreen, buttonCentre, touchTap, shownText, replayEnd,
  programOutput, dropFile,
};
