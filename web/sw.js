// Keeps the game's files for play without a network: the first visit stores the page, the
// game and its packed assets; later visits are served from that copy, online or not. A new
// build has a new version (a hash of its files), so its worker stores the new files and drops
// the old copy.
const VERSION = '@TD_WEB_VERSION@';
const CACHE = 'tallydash-' + VERSION;
const FILES = ['./', 'index.html', 'index.js', 'index.wasm', 'index.data'];

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(FILES)).then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(
    caches.keys()
      .then((keys) => Promise.all(keys.filter((k) => k.startsWith('tallydash-') && k !== CACHE).map((k) => caches.delete(k))))
      .then(() => self.clients.claim()));
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  // The page's own parameters (?autoplay) do not make another file.
  event.respondWith(
    caches.open(CACHE)
      .then((cache) => cache.match(request, { ignoreSearch: true }))
      .then((hit) => hit || fetch(request)));
});
