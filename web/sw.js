// The page offline. Each build's worker names that build's files with their
// SHA-256 (written in by the build) and keeps them as one set: installed
// whole, each file checked, or not at all, so that what the page loads
// offline always belongs together. A new build is a new worker: the browser
// sees it at the next visit, fetches and checks the new set, and drops the
// old one. Online the page's files come from the network, fresh; the kept
// set answers when the network does not.
'use strict';

const VERSION = '@KIVO_PAGE_VERSION@';
const FILES = {@KIVO_PAGE_FILES@
};
const CACHE = 'kivo-page-' + VERSION;

const hex = bytes => Array.from(new Uint8Array(bytes), b => b.toString(16).padStart(2, '0')).join('');
const keyOf = name => new URL(name, self.registration.scope).href;

self.addEventListener('install', event => {
    event.waitUntil((async () => {
        // a server caught between two builds fails the install: the set kept before stays in use
        const fetched = await Promise.all(Object.entries(FILES).map(async ([name, digest]) => {
            const response = await fetch(new Request(name, {cache: 'no-cache'}));
            if (!response.ok) throw new Error(`${name}: ${response.status}`);
            const body = await response.arrayBuffer();
            if (hex(await crypto.subtle.digest('SHA-256', body)) !== digest) throw new Error(`${name} is not this build's`);
            return [name, new Response(body, {headers: response.headers})];
        }));
        await caches.delete(CACHE);
        const cache = await caches.open(CACHE);
        for (const [name, response] of fetched) await cache.put(keyOf(name), response);
        await self.skipWaiting();
    })());
});

self.addEventListener('activate', event => {
    event.waitUntil((async () => {
        for (const name of await caches.keys()) if (name !== CACHE) await caches.delete(name);
        await self.clients.claim();
    })());
});

self.addEventListener('fetch', event => {
    const request = event.request;
    const url = new URL(request.url);
    if (request.method !== 'GET' || url.origin !== location.origin) return;
    // the page's address carries the pattern shown: one page whatever it says
    const scope = new URL(self.registration.scope).pathname;
    const name = request.mode === 'navigate' ? 'index.html' : url.pathname.slice(scope.length);
    if (!Object.hasOwn(FILES, name)) return;
    event.respondWith(fetch(request, {cache: 'no-cache'}).catch(
        () => caches.open(CACHE).then(cache => cache.match(keyOf(name))).then(kept => kept || Response.error())));
});
