// The browser build measured in headless Chromium on the loopback address: the bytes of
// a first load over the wire (from scripts/web_server.js, or with ZADER_BOARD from a
// zader-board as ./play --web serves it),
// first picture after navigation, main-thread CPU and the game's frame rate during
// play, key press to canvas; then as a phone: the frame rate at a 6x CPU throttle in a
// phone's viewport with touches, touch to canvas; a three-hour session of the scripted
// player dropped onto the page: how soon its last game starts, its end, and the page's
// memory over ten replays in a row; and Lighthouse's mobile audit. Never part of the
// tests' pass or fail.
//
//   node bench/web_bench.js [SECONDS]     (bench/web_bench.sh builds first)
//   ZADER_BOARD=build/zader-board node bench/web_bench.js [SECONDS]
//
// SECONDS (default 30) is the length of each play measurement.
'use strict';

const {spawn} = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const zlib = require('zlib');
const d = require('../tests/web/page_driver.js');

const seconds = Number(process.argv[2] || 30);
const kRecordPlayerJs = process.env.ZADER_RECORD_PLAYER_JS ||
                        path.join(d.kSourceDir, 'build-web/zader-record-player.js');

function percentile(values, p) {
  const sorted = values.slice().sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.ceil(p / 100 * sorted.length) - 1)];
}

// How late frames FROM to TO (those still in the page's record of the latest 8192)
// came after their tick, in ms on the page's clock: the frames of a catch-up are as
// late as the clock was held back.
function framesLate(page, from, to) {
  return page.evaluate((first, end) => {
    const late = [];
    for (let i = Math.max(first, end - 8000); i < end; ++i) {
      late.push((Module._zader_test_frame_end(i) - Module._zader_test_frame_tick(i)) / 1193.182);
    }
    return late;
  }, from, to);
}

function transferSize() {
  let raw = 0;
  let gzipped = 0;
  const files = [];
  for (const name of fs.readdirSync(d.kPageDir).sort().filter((n) => !/\.(gz|br)$/.test(n))) {
    const data = fs.readFileSync(path.join(d.kPageDir, name));
    const packed = zlib.gzipSync(data, {level: 9}).length;
    raw += data.length;
    gzipped += packed;
    files.push(`${name} ${(data.length / 1024).toFixed(1)} KB (${(packed / 1024).toFixed(1)})`);
  }
  console.log(`transfer: ${(gzipped / 1024).toFixed(1)} KB gzipped, ${(raw / 1024).toFixed(1)} ` +
              `KB raw: ${files.join(', ')}`);
}

// A first load in a fresh context, its bytes over the wire (page_driver.js's firstLoad).
async function overTheWire(session) {
  const {total, files} = await d.firstLoad(session, {idleMs: 500});
  console.log(`over the wire, a first load${d.kBoard ? ' from zader-board' : ''}: ` +
              `${(total / 1024).toFixed(1)} KB in ${files.length} answers: ` +
              files.map((f) => `${f.name} ${(f.bytes / 1024).toFixed(1)} KB (${f.encoding})`)
                  .join(', '));
}

// A three-hour session of the scripted player, dropped onto the page: the seconds from
// the drop to the start of its last game (everything before it runs at full speed), its
// end at its final dump, then nine drops more, each stopped once its last game is on;
// the page's memory (HEAP8.length, which never shrinks) after each.
async function longReplay(session) {
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'zader-bench-hours-'));
  let record;
  try {
    for (const name of ['Colision.tbl', 'zaderdata']) {
      fs.copyFileSync(path.join(d.kSourceDir, 'data', name), path.join(work, name));
    }
    const made = require('child_process').spawnSync(
        process.execPath, ['--no-experimental-fetch', kRecordPlayerJs, 'three-hours', 'hours.rec'],
        {cwd: work, encoding: 'utf8'});
    if (made.status !== 0) {
      console.log(`three hours' replay: the scripted player failed: ${made.stderr}`);
      return;
    }
    record = fs.readFileSync(path.join(work, 'hours.rec'), 'latin1');
  } finally {
    fs.rmSync(work, {recursive: true, force: true});
  }
  const notes = [...record.matchAll(/^# game (\d+) score \d{7} level \d+ end (\d+) frames (\d+)/gm)];
  const last = notes[notes.length - 1];
  const lastStart = Number(last[2]) - Number(last[3]);
  const finalDump = record.match(/\n# final (.*)\n$/)[1];
  const same = (dump) => dump.replace(/"ms":[0-9.]+,/, '').replace(/"lastTick":[0-9]+,/, '');
  const {page, context} = await d.openPage(session);
  await d.waitForPhase(page, 0);
  const heaps = [];
  const starts = [];
  for (let i = 0; i < 10; ++i) {
    const dropped = Date.now();
    await Promise.all([page.waitForNavigation(), d.dropFile(page, 'hours.rec', record)]);
    await page.waitForFunction((f) => Module.calledRun && Module._zader_test_frames() >= f,
                               {timeout: 120000, polling: 20}, lastStart);
    starts.push((Date.now() - dropped) / 1000);
    if (i === 0) {
      await d.replayEnd(page, 300000);
      const lines = (await d.programOutput(page)).filter((l) => l.startsWith('{'));
      console.log(`three hours' replay (${(record.length / 1024).toFixed(0)} KB, ` +
                  `${notes.length} games): ends at its final dump: ` +
                  `${same(lines[lines.length - 2]) === same(finalDump)}`);
    } else {
      await page.click('#replay-stop');
      await d.replayEnd(page);
    }
    heaps.push(await page.evaluate(() => Module.HEAP8.length));
  }
  console.log(`three hours' replay: its last game starts ${starts[0].toFixed(1)} s after the ` +
              `drop (then ${starts.slice(1).map((t) => t.toFixed(1)).join(', ')} s); memory ` +
              `after each of ten replays: ${heaps.map((h) => (h / 1048576).toFixed(1)).join(', ')} MB`);
  await context.close();
}

// The first putImageData after navigation, on the page's own clock (0 = navigation).
function firstPictureProbe() {
  const put = CanvasRenderingContext2D.prototype.putImageData;
  CanvasRenderingContext2D.prototype.putImageData = function(...args) {
    if (window.firstPicture === undefined) {
      window.firstPicture = performance.now();
    }
    return put.apply(this, args);
  };
}

async function firstPicture(session) {
  const times = [];
  for (let i = 0; i < 10; ++i) {
    const {page, context} = await d.openPage(session, {beforeLoad: firstPictureProbe});
    await page.waitForFunction(() => window.firstPicture !== undefined);
    times.push(await page.evaluate(() => window.firstPicture));
    await context.close();
  }
  console.log(`first picture after navigation: median ${percentile(times, 50).toFixed(1)} ms, ` +
              `max ${Math.max(...times).toFixed(1)} ms over ${times.length} loads`);
}

async function play(session) {
  const {page, context} = await d.openPage(session);
  await d.waitForPhase(page, 1);
  await d.waitForFrames(page, 300);  // the first wave is on the field, the ship in it
  const cdp = await page.createCDPSession();
  await cdp.send('Performance.enable');
  const busy = async () => {
    const {metrics} = await cdp.send('Performance.getMetrics');
    return metrics.find((m) => m.name === 'TaskDuration').value;
  };
  const startBusy = await busy();
  const start = await page.evaluate(() => [performance.now(), Module._zader_test_frames()]);
  await d.sleep(seconds * 1000);
  const end = await page.evaluate(() => [performance.now(), Module._zader_test_frames()]);
  const endBusy = await busy();
  const wall = (end[0] - start[0]) / 1000;
  console.log(`main thread during play: ${(100 * (endBusy - startBusy) / wall).toFixed(2)} % ` +
              `of a core over ${wall.toFixed(1)} s`);

  const record = await framesLate(page, start[1], end[1]);
  const rate = (end[1] - start[1]) / wall;
  const nominal = d.kTimerHz / d.kFastDivisor;
  console.log(`game frames: ${rate.toFixed(3)} Hz over ${wall.toFixed(1)} s ` +
              `(${(100 * (rate / nominal - 1)).toFixed(3)} % from ${nominal.toFixed(3)}); ` +
              `after their tick: median ${percentile(record, 50).toFixed(2)} ms, ` +
              `p99 ${percentile(record, 99).toFixed(2)} ms, max ${Math.max(...record).toFixed(2)} ms`);

  // Key press to the first canvas update of the frame that read it, from the DOM
  // event's time stamp: presses of a rotation key, held for a few frames each.
  await page.evaluate(() => {
    Module.zaderPage.measuring = true;
  });
  const presses = 200;
  for (let i = 0; i < presses; ++i) {
    await page.keyboard.down(i % 2 === 0 ? 'ArrowLeft' : 'ArrowRight');
    await d.sleep(40);
    await page.keyboard.up(i % 2 === 0 ? 'ArrowLeft' : 'ArrowRight');
    await d.sleep(30 + (i * 37) % 60);
  }
  const delays = await page.evaluate(() => Module.zaderPage.pressDelays);
  console.log(`key press to canvas: ${delays.length} of ${presses} presses, median ` +
              `${percentile(delays, 50).toFixed(2)} ms, p99 ${percentile(delays, 99).toFixed(2)} ms, ` +
              `max ${Math.max(...delays).toFixed(2)} ms`);
  await context.close();
}

// A phone: 390 x 844 with touch, the CPU slowed `throttle` times, the rotation and
// fire buttons tapped throughout; the frame rate over SECONDS, and each touch's delay
// from its event's time stamp to the canvas update of the frame that read it.
async function phone(session, throttle) {
  const {page, context} = await d.openPage(session, {
    viewport: {width: 390, height: 844, hasTouch: true, isMobile: true, deviceScaleFactor: 3},
  });
  await d.waitForPhase(page, 1);
  await d.waitForFrames(page, 300);
  const cdp = await page.createCDPSession();
  await cdp.send('Emulation.setCPUThrottlingRate', {rate: throttle});
  const touch = await d.touchScreen(page);
  const buttons = [];
  for (const name of ['Rotate left', 'Rotate right', 'Fire']) {
    buttons.push(await d.buttonCentre(page, name));
  }
  await page.evaluate(() => {
    Module.zaderPage.measuring = true;
    Module.zaderPage.pressDelays = [];
  });
  const start = await page.evaluate(() => [performance.now(), Module._zader_test_frames()]);
  let touches = 0;
  while (await page.evaluate((t) => performance.now() - t, start[0]) < seconds * 1000) {
    const at = buttons[touches % buttons.length];
    await touch.set(1, ...at);
    await d.sleep(40);
    await touch.lift(1);
    await d.sleep(30 + (touches * 37) % 60);
    ++touches;
  }
  const end = await page.evaluate(() => [performance.now(), Module._zader_test_frames()]);
  const wall = (end[0] - start[0]) / 1000;
  const rate = (end[1] - start[1]) / wall;
  const nominal = d.kTimerHz / d.kFastDivisor;
  const delays = await page.evaluate(() => Module.zaderPage.pressDelays);
  // A frame that took more than one tick: the page was held up beyond what its clock
  // holds back and catches up (a tenth of a second), and the ticks beyond it are lost.
  const skips = await page.evaluate((from, to) => {
    let skipped = 0;
    for (let i = Math.max(from, to - 8000) + 1; i < to; ++i) {
      skipped += Module._zader_test_frame_bios_ticks(i) - Module._zader_test_frame_bios_ticks(i - 1) - 1;
    }
    return skipped;
  }, start[1], end[1]);
  const late = await framesLate(page, start[1], end[1]);
  console.log(`phone (390 x 844, ${throttle}x CPU throttle, ${touches} touches): game frames ` +
              `${rate.toFixed(3)} Hz over ${wall.toFixed(1)} s ` +
              `(${(100 * (rate / nominal - 1)).toFixed(3)} % from ${nominal.toFixed(3)}), ` +
              `${skips} ticks slept through; after their tick: median ` +
              `${percentile(late, 50).toFixed(2)} ms, p99 ${percentile(late, 99).toFixed(2)} ms, ` +
              `max ${Math.max(...late).toFixed(2)} ms`);
  console.log(`touch to canvas: ${delays.length} of ${touches} touches, median ` +
              `${percentile(delays, 50).toFixed(2)} ms, p99 ${percentile(delays, 99).toFixed(2)} ms, ` +
              `max ${Math.max(...delays).toFixed(2)} ms`);
  await context.close();
}

// Lighthouse (pinned in tests/web/package.json) on its mobile preset, driving the
// same Chromium. Run apart, so that this process's server goes on answering it.
async function lighthouse(url) {
  const bin = path.join(d.kSourceDir, 'tests/web/node_modules/.bin/lighthouse');
  if (!fs.existsSync(bin)) {
    console.log('lighthouse: not installed (npm ci in tests/web)');
    return;
  }
  const out = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'zader-lh-')), 'report.json');
  const child = spawn(bin, [url, '--output=json', `--output-path=${out}`, '--quiet',
                            '--only-categories=performance,accessibility,best-practices',
                            '--max-wait-for-load=15000',
                            '--chrome-flags=--headless=new --no-sandbox --mute-audio'],
                      {env: Object.assign({}, process.env, {CHROME_PATH: d.kChromium})});
  let stderr = '';
  child.stderr.on('data', (data) => {
    stderr += data;
  });
  const status = await new Promise((resolve) => child.on('close', resolve));
  if (status !== 0) {
    console.log(`lighthouse failed: ${stderr.slice(-400)}`);
    return;
  }
  const report = JSON.parse(fs.readFileSync(out, 'utf8'));
  const score = (c) => (report.categories[c].score === null ? 'n/a' :
                        Math.round(report.categories[c].score * 100));
  const fcp = report.audits['first-contentful-paint'];
  const failed = Object.values(report.audits)
                     .filter((a) => a.score !== null && a.score < 1 &&
                                    a.scoreDisplayMode === 'binary')
                     .map((a) => a.id);
  console.log(`lighthouse ${report.lighthouseVersion} (${report.configSettings.formFactor}): ` +
              `accessibility ${score('accessibility')}, best practices ` +
              `${score('best-practices')}, performance ${score('performance')}; first ` +
              `contentful paint ${fcp.displayValue || fcp.errorMessage}` +
              (failed.length > 0 ? `; failing: ${failed.join(', ')}` : ''));
  fs.rmSync(path.dirname(out), {recursive: true, force: true});
}

(async () => {
  transferSize();
  const session = await d.start();
  try {
    await overTheWire(session);
    await firstPicture(session);
    await play(session);
    await phone(session, 1);
    await phone(session, 6);
    await longReplay(session);
    await lighthouse(session.url);
  } finally {
    await session.close();
  }
})().catch((error) => {
  console.error(error);
  process.exit(1);
});
