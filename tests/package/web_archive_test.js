#!/usr/bin/env node
// The page's archive as a host gets it: unpacked into a fresh folder, it holds the
// page's files and LICENSE in one folder named by the version, and served from there
// on the loopback address it loads in headless Chromium, titled Zader, and draws the
// game's title on its canvas, with no error on the console and no failed request.
//
//   node tests/package/web_archive_test.js zader-VERSION-web.tar.gz
'use strict';

const assert = require('node:assert/strict');
const fs = require('fs');
const os = require('os');
const path = require('path');
const {spawnSync} = require('child_process');

const archive = path.resolve(process.argv[2] || '');
const version = (/zader-([0-9.]+)-web\.tar\.gz$/.exec(archive) || [])[1];

async function main() {
  assert.ok(version, `not an archive's name: ${archive}`);
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'zader-web-archive-'));
  let session;
  try {
    const untar = spawnSync('tar', ['-xzf', archive, '-C', work], {encoding: 'utf8'});
    assert.equal(untar.status, 0, untar.stderr);
    const top = `zader-${version}-web`;
    assert.deepEqual(fs.readdirSync(work), [top]);
    const files = fs.readdirSync(path.join(work, top)).sort();
    for (const name of ['LICENSE', 'index.html', 'page.js', 'zader.js', 'zader.wasm']) {
      assert.ok(files.includes(name), `the archive has no ${name}: ${files.join(' ')}`);
    }
    assert.match(fs.readFileSync(path.join(work, top, 'LICENSE'), 'utf8'), /^MIT License/);

    // The page driver serves the folder it is given when it is loaded.
    process.env.ZADER_PAGE_DIR = path.join(work, top);
    const d = require('../web/page_driver.js');
    session = await d.start();
    const {page, problems} = await d.openPage(session);
    // The logo's box, as the window test looks at it.
    await page.waitForFunction(() => window.zaderTest.lit(110, 60, 530, 161) > 100,
                               {timeout: 30000, polling: 50});
    const title = await page.title();
    assert.match(title, /Zader/);
    assert.deepEqual(problems, []);
    console.log(`web archive: ok (${files.length} files, the page "${title}" draws the title)`);
  } finally {
    if (session) {
      await session.close();
    }
    fs.rmSync(work, {recursive: true, force: true});
  }
}

main().catch((error) => {
  console.error(`web archive: ${error.message}`);
  process.exit(1);
});
