// The browser build measured in headless Chromium on the loopback address: transfer
// size, first picture after navigation, main-thread CPU and the game's frame rate
// during play, and key press to canvas. Never part of the tests' pass or fail.
//
//   node bench/web_bench.js [SECONDS]     (bench/web_bench.sh builds first)
//
// SECONDS (default 30) is the length of the play measurement.
'use strict';

const fs = require('fs');
const path = require('path');
const zlib = require('zlib');
const d = require('../tests/web/page_driver.js');

const seconds = Number(process.argv[2] || 30);

function percentile(values, p) {
  const sorted = values.slice().sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.ceil(p / 100 * sorted.length) - 1)];
}

function transferSize() {
  let raw = 0;
  let gzipped = 0;
  const files = [];
  for (const name of fs.readdirSync(d.kPageDir).sort()) {
    const data = fs.readFileSync(path.join(d.kPageDir, name));
    const packed = zlib.gzipSync(data, {level: 9}).length;
    raw += data.length;
    gzipped += packed;
    files.push(`${name} ${(data.length / 1024).toFixed(1)} KB (${(packed / 1024).toFixed(1)})`);
  }
  console.log(`transfer: ${(gzipped / 1024).toFixed(1)} KB gzipped, ${(raw / 1024).toFixed(1)} ` +
              `KB raw: ${files.join(', ')}`);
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

  const record = await page.evaluate((from, to) => {
    const late = [];
    for (let i = from; i < to; ++i) {
      late.push((Module._zader_test_frame_end(i) - Module._zader_test_frame_tick(i)) / 1193.182);
    }
    return late;
  }, start[1], end[1]);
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

(async () => {
  transferSize();
  const session = await d.start();
  try {
    await firstPicture(session);
    await play(session);
  } finally {
    await session.close();
  }
})().catch((error) => {
  console.error(error);
  process.exit(1);
});
