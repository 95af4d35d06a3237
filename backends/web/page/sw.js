// The page's service worker: it keeps every file of one build in a cache named by the
// version and a hash of the build's files, serves them from there (so the game
// plays offline), and drops the caches of other builds once it takes over. It takes
// a file into its cache only when the file's hash is this build's: a server that
// already holds a newer build fails the install, and the worker of that build
// installs instead, so zader.js of one build never meets zader.wasm of another. A new
// build's worker waits until the page's player takes it (the page's Reload).
// The build fills in the cache's name and the files (page_build.js).
'use strict';

const kCache = '@CACHE@';
const kFiles = @FILES@;

function hex(buffer) {
  return Array.from(new Uint8Array(buffer), (b) => b.toString(16).padStart(2, '0')).join('');
}

async function fetchChecked(name) {
  const response = await fetch(new Request(name, {cache: 'reload'}));
  if (!response.ok) {
    throw new Error(`${name}: HTTP ${response.status}`);
  }
  const digest = hex(await crypto.subtle.digest('SHA-256', await response.clone().arrayBuffer()));
  if (digest !== kFiles[name]) {
    throw new Error(`${name} is of another build`);
  }
  return response;
}

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const names = Object.keys(kFiles);
    const responses = await Promise.all(names.map(fetchChecked));
    const cache = await caches.open(kCache);
    await Promise.all(names.map((name, i) => cache.put(name, responses[i])));
  })());
});

// The page asks a waiting worker in once the player chose to reload into it.
self.addEventListener('message', (event) => {
  if (event.data === 'take over') {
    self.skipWaiting();
  }
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys()) {
      if (name !== kCache && name.startsWith('zader-')) {
        await caches.delete(name);
      }
    }
    await self.clients.claim();
  })());
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  const scope = new URL(self.registration.scope);
  const url = new URL(request.url);
  if (request.method !== 'GET' || url.origin !== scope.origin ||
      !url.pathname.startsWith(scope.pathname)) {
    return;
  }
  const name = url.pathname.slice(scope.pathname.length) || 'index.html';
  // The board's answers (a board serving the page has its API beside it) are never kept.
  if (name.startsWith('api/') || !(name in kFiles)) {
    return;
  }
  event.respondWith((async () => {
    const cached = await caches.open(kCache).then((cache) => cache.match(name));
    return cached || fetch(request);
  })());
});
