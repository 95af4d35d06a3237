#!/usr/bin/env node
// A static file server for the browser build, on the loopback address only: what
// ./play --web and the browser tests serve build-web/page/ with. Any web server
// serves those files as well; this one only knows the few types the page uses.
//
//   node scripts/web_server.js DIRECTORY [--port N]     (port 0: any free port)
//
// It prints the page's address on a line of its own once it listens, and runs
// until it is stopped (Ctrl+C). It answers GET and HEAD, and only with regular
// files inside DIRECTORY once every link is followed; a path that does not decode,
// or that names a parent, an empty folder name, an encoded slash or a NUL, gets
// 400, and no request stops it. Files are streamed, so many requests for the wasm
// at once cost a few buffers each, not the file each. A file with a compressed copy
// beside it (NAME.br, NAME.gz, as the page's build writes them) is sent as that copy
// to a request that accepts its encoding, with Content-Encoding; every answer for
// such a file says Vary: Accept-Encoding.
'use strict';

const http = require('http');
const fs = require('fs');
const path = require('path');
const {pipeline} = require('stream');

const kTypes = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.svg': 'image/svg+xml',
  '.png': 'image/png',
  '.css': 'text/css; charset=utf-8',
  '.json': 'application/json',
  '.webmanifest': 'application/manifest+json',
};

const kAllow = 'GET, HEAD';

// The compressed copies, best first: the copy's suffix for each Content-Encoding.
const kEncodings = [{name: 'br', suffix: '.br'}, {name: 'gzip', suffix: '.gz'}];

// The encodings a request's Accept-Encoding takes (a q of 0 refuses one).
function accepted(header) {
  const taken = new Set();
  for (const part of String(header || '').split(',')) {
    const [name, ...params] = part.trim().toLowerCase().split(';');
    const q = params.map((p) => p.trim()).find((p) => p.startsWith('q='));
    if (name && !(q && Number(q.slice(2)) === 0)) {
      taken.add(name);
    }
  }
  return taken;
}

// The path's names, decoded, or null when the path is malformed: not starting with
// a slash, a name that does not decode, `.` or `..`, an empty name but the last
// (which stands for index.html), or a name that decodes to a slash, a backslash or
// a NUL. The query is left out.
function pathNames(target) {
  const end = target.search(/[?#]/);
  const raw = end < 0 ? target : target.slice(0, end);
  if (!raw.startsWith('/')) {
    return null;
  }
  const parts = raw.slice(1).split('/');
  const names = [];
  for (let i = 0; i < parts.length; ++i) {
    let name;
    try {
      name = decodeURIComponent(parts[i]);
    } catch {
      return null;
    }
    if (name === '.' || name === '..' || /[/\\\0]/.test(name) ||
        (name === '' && i !== parts.length - 1)) {
      return null;
    }
    names.push(name === '' ? 'index.html' : name);
  }
  return names;
}

function answer(request, response, status, headers = {}) {
  const text = `${http.STATUS_CODES[status].toLowerCase()}\n`;
  response.writeHead(status, {
    'Content-Type': 'text/plain; charset=utf-8',
    'Content-Length': Buffer.byteLength(text),
    ...headers,
  });
  response.end(request.method === 'HEAD' ? undefined : text);
}

// Opens the file the names lead to, once it has been checked to lie inside `root`
// (a real path, with its links followed); calls back with an open descriptor and
// its stat, or with the status to answer instead.
function openInside(root, names, done) {
  const inside = root.endsWith(path.sep) ? root : root + path.sep;
  fs.realpath(path.join(root, ...names), (error, real) => {
    if (error || !real.startsWith(inside)) {
      done(404);
      return;
    }
    // Not following a link at the last name keeps a link put there since the
    // check out; not blocking keeps a named pipe from holding the server up.
    const flags = fs.constants.O_RDONLY | fs.constants.O_NOFOLLOW | fs.constants.O_NONBLOCK;
    fs.open(real, flags, (error, fd) => {
      if (error) {
        done(404);
        return;
      }
      fs.fstat(fd, (error, stat) => {
        if (error || !stat.isFile()) {
          fs.close(fd, () => {});
          done(404);
          return;
        }
        done(0, fd, stat, real);
      });
    });
  });
}

// The compressed copy of `file` to send for `request`, opened: calls back with
// (encoding, fd, stat), or with a null encoding when none is there or taken. Whether
// any copy is there at all goes along too, for Vary.
function openCompressed(root, names, request, done) {
  const taken = accepted(request.headers['accept-encoding']);
  const last = names[names.length - 1];
  let varies = false;
  const next = (i) => {
    if (i >= kEncodings.length) {
      done(null, null, null, varies);
      return;
    }
    const encoding = kEncodings[i];
    openInside(root, [...names.slice(0, -1), last + encoding.suffix], (status, fd, stat) => {
      if (status !== 0) {
        next(i + 1);
        return;
      }
      varies = true;
      if (!taken.has(encoding.name) && !taken.has('*')) {
        fs.close(fd, () => {});
        next(i + 1);
        return;
      }
      done(encoding.name, fd, stat, varies);
    });
  };
  next(0);
}

// Starts serving `root`; resolves to the server once it listens.
function serve(root, port) {
  try {
    root = fs.realpathSync(path.resolve(root));
  } catch (error) {
    return Promise.reject(error);
  }
  const server = http.createServer((request, response) => {
    if (request.method !== 'GET' && request.method !== 'HEAD') {
      answer(request, response, 405, {Allow: kAllow});
      return;
    }
    const names = pathNames(request.url);
    if (names === null) {
      answer(request, response, 400);
      return;
    }
    openInside(root, names, (status, plainFd, plainStat, file) => {
      if (status !== 0) {
        answer(request, response, status);
        return;
      }
      openCompressed(root, names, request, (encoding, packedFd, packedStat, varies) => {
        const headers = {
          'Content-Type': kTypes[path.extname(file)] || 'application/octet-stream',
          'Content-Length': encoding ? packedStat.size : plainStat.size,
          'Cache-Control': 'no-cache',
        };
        if (encoding) {
          headers['Content-Encoding'] = encoding;
          fs.close(plainFd, () => {});
        }
        if (varies) {
          headers['Vary'] = 'Accept-Encoding';
        }
        send(request, response, headers, encoding ? packedFd : plainFd);
      });
    });
  });
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, '127.0.0.1', () => resolve(server));
  });
}

// Answers 200 with `headers` and the open file `fd` (closed at the end).
function send(request, response, headers, fd) {
  response.writeHead(200, headers);
  if (request.method === 'HEAD') {
    fs.close(fd, () => {});
    response.end();
    return;
  }
  // A read error after the headers can only cut the answer short; pipeline closes
  // the file and the connection either way, as it does when the client goes away.
  pipeline(fs.createReadStream(null, {fd}), response, () => {});
}

module.exports = {serve};

if (require.main === module) {
  const args = process.argv.slice(2);
  let port = 8000;
  const at = args.indexOf('--port');
  if (at >= 0) {
    port = Number(args[at + 1]);
    args.splice(at, 2);
  }
  if (args.length !== 1 || !Number.isInteger(port) || port < 0 || port > 65535) {
    console.error('usage: web_server.js DIRECTORY [--port N]');
    process.exit(64);
  }
  serve(args[0], port).then((server) => {
    console.log(`http://127.0.0.1:${server.address().port}/`);
  }, (error) => {
    console.error(`web_server.js: cannot serve ${args[0]} on 127.0.0.1:${port}: ` +
                  error.message);
    process.exit(1);
  });
}
