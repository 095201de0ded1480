// The page offline: every file of the page is kept in the browser's cache,
// fetched afresh whenever the network answers (so a new build replaces the
// kept one at the next load, never a stale page), and taken from the cache
// when it does not.
'use strict';

const CACHE = 'kivo-page';
const FILES = ['index.html', 'kivo.js', 'kivo.wasm', 'font.dat', 'kivo-gif.js', 'kivo-gif.wasm',
               'manifest.webmanifest', 'icon.svg'];

self.addEventListener('install', event => {
    event.waitUntil(caches.open(CACHE)
        .then(cache => cache.addAll(FILES.map(file => new Request(file, {cache: 'no-cache'}))))
        .then(() => self.skipWaiting()));
});

self.addEventListener('activate', event => event.waitUntil(self.clients.claim()));

self.addEventListener('fetch', event => {
    const request = event.request;
    if (request.method !== 'GET' || new URL(request.url).origin !== location.origin) return;
    // the page's address carries the pattern shown: one page whatever it says
    const navigation = request.mode === 'navigate';
    const key = navigation ? new URL('index.html', self.registration.scope).href : request.url.split('?')[0];
    event.respondWith(fetch(request, {cache: 'no-cache'}).then(response => {
        if (response.ok && response.type === 'basic') {
            const copy = response.clone();
            event.waitUntil(caches.open(CACHE).then(cache => cache.put(key, copy)));
        }
        return response;
    }, () => caches.open(CACHE).then(cache => cache.match(key)).then(kept => kept || Response.error())));
});
