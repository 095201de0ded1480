// The page offline first. Each build's worker names that build's files with
// their SHA-256 (written in by the build) and keeps them as one set, installed
// whole, each file checked, or not at all. The page and its program always
// come from the set of one build: every file is answered from the kept set at
// once, whatever the network does (gone, slow, answering with an error or
// with a page of its own), so that a load never waits for it and never mixes
// two builds. The network is asked in the background only: the browser looks
// for a new worker at each load (the page asks it to), and a new build's
// worker fetches its whole set, checks it and then takes over, for the next
// load. The GIF maker and the diagrams, which most visits never load, join
// the set the first time the page asks for them, checked as the rest.
'use strict';

const VERSION = '@KIVO_PAGE_VERSION@';
const FILES = {@KIVO_PAGE_FILES@
};
// loaded only when a GIF is asked for or the diagrams are shown: kept once they have been
const ON_USE = new Set(['kivo-gif.js', 'kivo-gif.wasm', 'diagram.js', 'kivo-diagram.js', 'kivo-diagram.wasm']);
const CACHE = 'kivo-page-' + VERSION;

const hex = bytes => Array.from(new Uint8Array(bytes), b => b.toString(16).padStart(2, '0')).join('');
const keyOf = name => new URL(name, self.registration.scope).href;

// The file of this build from the network, checked, as a response to keep;
// an error for anything else (an error status, a page of a network's own).
async function fetchChecked(name) {
    const response = await fetch(new Request(name, {cache: 'no-cache'}));
    if (!response.ok) throw new Error(`${name}: ${response.status}`);
    const body = await response.arrayBuffer();
    if (hex(await crypto.subtle.digest('SHA-256', body)) !== FILES[name]) throw new Error(`${name} is not this build's`);
    return new Response(body, {headers: response.headers});
}

self.addEventListener('install', event => {
    event.waitUntil((async () => {
        // a server caught between two builds fails the install: the set kept before stays in use
        const old = await caches.keys();
        const wanted = Object.keys(FILES).filter(name => !ON_USE.has(name));
        // the GIF maker too when the set before kept it (it was used)
        for (const name of ON_USE) {
            for (const cacheName of old) {
                if (await (await caches.open(cacheName)).match(keyOf(name))) {
                    wanted.push(name);
                    break;
                }
            }
        }
        const fetched = await Promise.all(wanted.map(async name => [name, await fetchChecked(name)]));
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
    event.respondWith((async () => {
        const cache = await caches.open(CACHE);
        const kept = await cache.match(keyOf(name));
        if (kept) return kept;
        // not kept (the GIF maker before its first use): this build's file
        // from the network, kept once checked; else an answer that says it
        // is not there (a failed fetch would leave its loader waiting)
        try {
            const response = await fetchChecked(name);
            await cache.put(keyOf(name), response.clone());
            return response;
        } catch (error) {
            return new Response(`${name} of this build could not be fetched`, {status: 503, headers: {'Content-Type': 'text/plain'}});
        }
    })());
});
