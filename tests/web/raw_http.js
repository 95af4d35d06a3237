// One HTTP request as written, for the servers' tests (server_test.js, board_page_test.js):
// no client library between the test and the bytes the server sends.
'use strict';

const assert = require('assert');
const net = require('net');

// The whole answer to one request on a connection of its own: status, headers (lower-case
// names), the body's bytes and the answer's size. `extra` is more header lines, each
// ending in CRLF, or an object of header names and values.
function send(port, method, target, extra = '') {
  const lines = typeof extra === 'string'
                    ? extra
                    : Object.entries(extra).map(([k, v]) => `${k}: ${v}\r\n`).join('');
  return new Promise((resolve, reject) => {
    const socket = net.connect(port, '127.0.0.1');
    const chunks = [];
    socket.on('data', (chunk) => chunks.push(chunk));
    socket.on('error', reject);
    socket.on('end', () => {
      const all = Buffer.concat(chunks);
      const split = all.indexOf('\r\n\r\n');
      assert.ok(split > 0, `no header end in ${JSON.stringify(all.toString().slice(0, 200))}`);
      const head = all.subarray(0, split).toString('latin1').split('\r\n');
      const headers = {};
      for (const line of head.slice(1)) {
        const colon = line.indexOf(':');
        headers[line.slice(0, colon).toLowerCase()] = line.slice(colon + 1).trim();
      }
      resolve({status: Number(head[0].split(' ')[1]), headers, body: all.subarray(split + 4),
               bytes: all.length});
    });
    socket.write(`${method} ${target} HTTP/1.1\r\nHost: 127.0.0.1\r\n${lines}` +
                 'Connection: close\r\n\r\n');
  });
}

module.exports = {send};
