// Writes the page's generated files once the game is built: the app icons (PNG, drawn
// from the outlines of the desktop icon, desktop/zader.svg, as the window's built-in
// icon is); the page's scripts and its HTML made small in place (terser, Debian's);
// the service worker (sw.js from page/sw.js), its cache named by the version and a
// hash of every file of this build, which it checks each file against; and a gzip
// copy (NAME.gz) of each text and wasm file, and a Brotli one (NAME.br) where node's
// zlib has Brotli, that a server may send to a browser that takes them.
//
//   node page_build.js PAGE_DIR ICON_SVG WORKER_TEMPLATE VERSION
//
// Sections: terser | icons | small scripts and HTML | service worker | compressed copies
'use strict';

const crypto = require('crypto');
const fs = require('fs');
const path = require('path');
const zlib = require('zlib');
const {spawnSync} = require('child_process');

const [pageDir, iconSvg, workerTemplate, version] = process.argv.slice(2);

// ---------------------------------------------------------------- terser
// Debian keeps terser and the modules it needs in its own folder, which node searches
// only when NODE_PATH names it: without it, this script runs itself again with it.
const kDebianModules = '/usr/share/nodejs';

function loadTerser() {
  try {
    return require('terser');
  } catch (error) {
    const searched = (process.env.NODE_PATH || '').split(path.delimiter);
    if (searched.includes(kDebianModules)) {
      throw new Error(`terser is needed to build the page (Debian's package terser): ${error}`);
    }
    const env = Object.assign({}, process.env, {
      NODE_PATH: [kDebianModules, ...searched.filter((p) => p !== '')].join(path.delimiter),
    });
    const run = spawnSync(process.execPath, process.argv.slice(1), {env, stdio: 'inherit'});
    process.exit(run.status === null ? 1 : run.status);
  }
}

const terser = loadTerser();

// ---------------------------------------------------------------- icons
// The SVG's polylines, each with its colour, stroke width and translate/scale.
function strokesOf(svg) {
  const strokes = [];
  const width = Number(/stroke-width="([\d.]+)"/.exec(svg)[1]);
  // A polyline takes the stroke and transform of itself or of its group.
  const groups = svg.split(/<g\b/).slice(1);
  for (const group of groups) {
    const groupAttrs = group.slice(0, group.indexOf('>'));
    for (const m of group.matchAll(/<polyline([^>]*)\/>/g)) {
      const attrs = m[1];
      const attr = (name) => (new RegExp(`${name}="([^"]*)"`).exec(attrs) ||
                              new RegExp(`${name}="([^"]*)"`).exec(groupAttrs) || [])[1];
      const transform = attr('transform') || '';
      const t = /translate\(([-\d.]+),([-\d.]+)\)/.exec(transform) || [0, 0, 0];
      const scale = /scale\(([-\d.]+)\)/.exec(transform);
      let colour = attr('stroke');
      if (colour.length === 4) {
        colour = '#' + colour.slice(1).split('').map((c) => c + c).join('');
      }
      strokes.push({
        rgb: [1, 3, 5].map((i) => parseInt(colour.slice(i, i + 2), 16)),
        tx: Number(t[1]), ty: Number(t[2]), scale: scale ? Number(scale[1]) : 1, width,
        points: attr('points').trim().split(/\s+/).map((p) => p.split(',').map(Number)),
      });
    }
  }
  return strokes;
}

function segmentDistance(px, py, ax, ay, bx, by) {
  const dx = bx - ax;
  const dy = by - ay;
  const length2 = dx * dx + dy * dy;
  let t = length2 > 0 ? ((px - ax) * dx + (py - ay) * dy) / length2 : 0;
  t = Math.min(1, Math.max(0, t));
  return Math.hypot(px - (ax + t * dx), py - (ay + t * dy));
}

// The icon at `size` pixels, RGB rows: the 128-unit view box shrunk by `fill` around
// its centre (the maskable icon's safe circle takes the outlines whole), each pixel
// covered as far as the round pen covers it.
function drawIcon(strokes, size, fill) {
  const pixels = new Uint8Array(size * size * 3);
  const unit = (size / 128) * fill;  // pixels per unit of the view box
  for (const s of strokes) {
    const half = (s.width * s.scale / 2) * unit;
    const points = s.points.map(([x, y]) => [size / 2 + (s.tx + x * s.scale) * unit,
                                            size / 2 + (s.ty + y * s.scale) * unit]);
    for (let y = 0; y < size; ++y) {
      for (let x = 0; x < size; ++x) {
        let nearest = 1e9;
        for (let i = 1; i < points.length; ++i) {
          nearest = Math.min(nearest, segmentDistance(x + 0.5, y + 0.5, ...points[i - 1],
                                                      ...points[i]));
        }
        // In sixteenths, so that the icon needs few colours (a small palette PNG).
        const cover = Math.round(16 * Math.min(1, Math.max(0, half + 0.5 - nearest))) / 16;
        if (cover > 0) {
          const at = (y * size + x) * 3;
          for (let k = 0; k < 3; ++k) {
            pixels[at + k] = Math.round(pixels[at + k] + (s.rgb[k] - pixels[at + k]) * cover);
          }
        }
      }
    }
  }
  return pixels;
}

const crcTable = Array.from({length: 256}, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; ++k) {
    c = c & 1 ? 0xEDB88320 ^ (c >>> 1) : c >>> 1;
  }
  return c >>> 0;
});

function crc32(bytes) {
  let c = 0xFFFFFFFF;
  for (const b of bytes) {
    c = crcTable[(c ^ b) & 0xFF] ^ (c >>> 8);
  }
  return (c ^ 0xFFFFFFFF) >>> 0;
}

function chunk(type, data) {
  const body = Buffer.concat([Buffer.from(type, 'latin1'), data]);
  const length = Buffer.alloc(4);
  length.writeUInt32BE(data.length);
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(body));
  return Buffer.concat([length, body, crc]);
}

// A palette PNG of the RGB pixels (at most 256 colours), each row with the filter
// that leaves it the smallest (the usual rule of thumb: the least sum of the bytes
// taken as signed).
function png(size, pixels) {
  const header = Buffer.alloc(13);
  header.writeUInt32BE(size, 0);
  header.writeUInt32BE(size, 4);
  header.set([8, 3, 0, 0, 0], 8);
  const colours = new Map();
  const rgb = new Uint8Array(size * size);
  for (let i = 0; i < size * size; ++i) {
    const key = (pixels[i * 3] << 16) | (pixels[i * 3 + 1] << 8) | pixels[i * 3 + 2];
    if (!colours.has(key)) {
      colours.set(key, colours.size);
    }
    rgb[i] = colours.get(key);
  }
  if (colours.size > 256) {
    throw new Error(`the icon has ${colours.size} colours`);
  }
  const palette = Buffer.alloc(colours.size * 3);
  for (const [key, index] of colours) {
    palette.set([key >> 16, (key >> 8) & 0xFF, key & 0xFF], index * 3);
  }
  const stride = size;
  const rows = Buffer.alloc(size * (stride + 1));
  const paeth = (a, b, c) => {
    const p = a + b - c;
    const pa = Math.abs(p - a);
    const pb = Math.abs(p - b);
    const pc = Math.abs(p - c);
    return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
  };
  for (let y = 0; y < size; ++y) {
    const at = (i, dy) => (y + dy >= 0 && i >= 0 ? rgb[(y + dy) * stride + i] : 0);
    let best = null;
    for (let filter = 0; filter < 5; ++filter) {
      const row = Buffer.alloc(stride + 1);
      row[0] = filter;
      let cost = 0;
      for (let i = 0; i < stride; ++i) {
        const x = at(i, 0);
        const a = at(i - 1, 0);
        const b = at(i, -1);
        const c = at(i - 1, -1);
        const predicted = [0, a, b, (a + b) >> 1, paeth(a, b, c)][filter];
        row[i + 1] = (x - predicted) & 0xFF;
        cost += row[i + 1] < 128 ? row[i + 1] : 256 - row[i + 1];
      }
      if (best === null || cost < best.cost) {
        best = {row, cost};
      }
    }
    best.row.copy(rows, y * (stride + 1));
  }
  return Buffer.concat([Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]), chunk('IHDR', header),
                        chunk('PLTE', palette),
                        chunk('IDAT', zlib.deflateSync(rows, {level: 9})),
                        chunk('IEND', Buffer.alloc(0))]);
}

const strokes = strokesOf(fs.readFileSync(iconSvg, 'utf8'));
fs.writeFileSync(path.join(pageDir, 'icon-192.png'), png(192, drawIcon(strokes, 192, 1)));
// The maskable one: the outlines inside the central circle of 80 % that every mask keeps.
fs.writeFileSync(path.join(pageDir, 'icon-512.png'), png(512, drawIcon(strokes, 512, 0.75)));

// ---------------------------------------------------------------- small scripts and HTML
// Each script without its comments and spaces, its local names shortened (the global
// ones stay: the page's scripts and the tests call each other by them). A script made
// small already, by an earlier run over the same folder, comes out the same.
async function minifyScript(code) {
  const result = await terser.minify(code, {compress: {passes: 2}, mangle: true,
                                            format: {comments: false}});
  return result.code;
}

// The HTML without its comments, the style sheet without its comments and runs of
// spaces, every line without its indent. Nothing of the page is preformatted text but
// the program's text screen, which the page fills in itself.
function minifyHtml(html) {
  return html.replace(/<!--[\s\S]*?-->/g, '')
      .replace(/<style>([\s\S]*?)<\/style>/g, (_, css) => '<style>' +
               css.replace(/\/\*[\s\S]*?\*\//g, '').replace(/\s+/g, ' ')
                   .replace(/ ?([{};]) ?/g, '$1').replace(/([:,]) /g, '$1').trim() + '</style>')
      .split('\n').map((line) => line.trim()).filter((line) => line !== '').join('\n') + '\n';
}

// The page's scripts but the worker (made from its template below) and its HTML.
async function minifyPage() {
  for (const name of fs.readdirSync(pageDir).sort()) {
    const file = path.join(pageDir, name);
    if (name.endsWith('.js') && name !== 'sw.js') {
      fs.writeFileSync(file, await minifyScript(fs.readFileSync(file, 'utf8')));
    } else if (name.endsWith('.html')) {
      fs.writeFileSync(file, minifyHtml(fs.readFileSync(file, 'utf8')));
    }
  }
}

// ---------------------------------------------------------------- service worker
// The compressed copies are the same files: the worker fetches the names alone.
const packed = (name) => name.endsWith('.gz') || name.endsWith('.br');

async function writeWorker() {
  const files = {};
  for (const name of fs.readdirSync(pageDir).sort()) {
    if (name !== 'sw.js' && !packed(name) && fs.statSync(path.join(pageDir, name)).isFile()) {
      files[name] = crypto.createHash('sha256').update(fs.readFileSync(path.join(pageDir, name)))
                        .digest('hex');
    }
  }
  const build = crypto.createHash('sha256').update(JSON.stringify(files)).digest('hex');
  const worker = fs.readFileSync(workerTemplate, 'utf8')
                     .replace('@CACHE@', `zader-${version}-${build.slice(0, 16)}`)
                     .replace('@FILES@', JSON.stringify(files));
  fs.writeFileSync(path.join(pageDir, 'sw.js'), await minifyScript(worker));
}

// ---------------------------------------------------------------- compressed copies
function writeCompressedCopies() {
  // Those of an earlier build first, so that none is left of a file that is gone.
  for (const name of fs.readdirSync(pageDir)) {
    if (packed(name)) {
      fs.rmSync(path.join(pageDir, name));
    }
  }
  const kCompressed = ['.html', '.js', '.wasm', '.svg', '.webmanifest', '.json', '.css'];
  for (const name of fs.readdirSync(pageDir).sort()) {
    if (!kCompressed.includes(path.extname(name))) {
      continue;
    }
    const data = fs.readFileSync(path.join(pageDir, name));
    fs.writeFileSync(path.join(pageDir, name + '.gz'), zlib.gzipSync(data, {level: 9}));
    if (zlib.brotliCompressSync) {
      fs.writeFileSync(path.join(pageDir, name + '.br'), zlib.brotliCompressSync(data, {
        params: {[zlib.constants.BROTLI_PARAM_QUALITY]: zlib.constants.BROTLI_MAX_QUALITY,
                 [zlib.constants.BROTLI_PARAM_SIZE_HINT]: data.length},
      }));
    }
  }
}

minifyPage().then(writeWorker).then(writeCompressedCopies).catch((error) => {
  console.error(`page_build.js: ${error.stack || error}`);
  process.exit(1);
});
