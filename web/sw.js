// The page offline first. Each build's worker names that build's files with
// their SHA-256 (written in by the build) and keeps them as one set, installed
// whole, each file checked, or not at all. The page and its program always
// come from the set of one build: every file is answered from the kept set at
// once, whatever the network does (gone, slow, answering with an error or
// with a page of its own), so that a load never waits for it and never mixes
// two builds. The network is asked in the background only: the browser looks
// for a new worker at each load (the page asks it to), and a new build's
// worker fetches its whole set, checks it and then takes over, for the next
// load. What the page has just fetched itself (a first visit's start files)
// is taken from the browser's own cache instead of the network, checked as
// the rest. The GIF maker, the diagrams and the icons of an installed app,
// which most visits never load, join the set the first time they are asked
// for, checked as the rest.
'use strict';

const VERSION = '@KIVO_PAGE_VERSION@';
const FILES = {@KIVO_PAGE_FILES@
};
// what the page loads to start, kept by the install; the rest once used
const START = new Set(['index.html', 'kivo.js', 'kivo.wasm', 'font.dat', 'manifest.webmanifest', 'icon.svg']);
const CACHE = 'kivo-page-' + VERSION;

const hex = bytes => Array.from(new Uint8Array(bytes), b => b.toString(16).padStart(2, '0')).join('');
const keyOf = name => new URL(name, self.registration.scope).href;

// The response as the file `name` of this build to keep; an error for
// anything else (an error status, a page of a network's own, another build's).
async function checked(name, response) {
    if (!response.ok) throw new Error(`${name}: ${response.status}`);
    const body = await response.arrayBuffer();
    if (hex(await crypto.subtle.digest('SHA-256', body)) !== FILES[name]) throw new Error(`${name} is not this build's`);
    return new Response(body, {headers: response.headers});
}

// The file of this build from the network, checked.
async function fetchChecked(name) {
    return checked(name, await fetch(new Request(name, {cache: 'no-cache'})));
}

// The file of this build as the browser's cache holds it under one of
// `addresses` (never asking the network), else from the network; checked.
async function fetchOnce(name, addresses) {
    for (const address of addresses) {
        try {
            return await checked(name, await fetch(new Request(address, {cache: 'only-if-cached', mode: 'same-origin'})));
        } catch (error) {
            // not there, or another build's: the next, then the network
        }
    }
    return fetchChecked(name);
}

// The addresses the open pages came from, as each says when asked (a page
// that no worker answered fetched itself from there); a page that does not
// answer within a second is not waited for.
let heard = null;
self.addEventListener('message', event => { if (heard) heard(event.data); });
async function pageAddresses() {
    const pages = await self.clients.matchAll({includeUncontrolled: true, type: 'window'});
    const said = [];
    if (pages.length) {
        await new Promise(resolve => {
            const timer = setTimeout(resolve, 1000);
            let answers = 0;
            heard = address => {
                if (typeof address === 'string') said.push(address);
                if (++answers === pages.length) {
                    clearTimeout(timer);
                    resolve();
                }
            };
            for (const page of pages) page.postMessage('start');
        });
        heard = null;
    }
    return said;
}

self.addEventListener('install', event => {
    event.waitUntil((async () => {
        // a server caught between two builds fails the install: the set kept before stays in use
        const old = await caches.keys();
        const wanted = Object.keys(FILES).filter(name => START.has(name));
        // what the set before kept beyond the start (it was used)
        for (const name of Object.keys(FILES)) {
            if (START.has(name)) continue;
            for (const cacheName of old) {
                if (await (await caches.open(cacheName)).match(keyOf(name))) {
                    wanted.push(name);
                    break;
                }
            }
        }
        // The first install takes what the page has just fetched from the
        // browser's copy (the page itself by the address it came from); a
        // later one fetches all of it, since the pages it follows were
        // answered from the kept set and the browser's copy is of a visit before.
        const first = !old.some(name => name.startsWith('kivo-page-'));
        const pages = first ? [...await pageAddresses(), self.registration.scope, keyOf('index.html')] : [];
        const fetched = await Promise.all(wanted.map(async name =>
            [name, first ? await fetchOnce(name, name === 'index.html' ? pages : [keyOf(name)]) : await fetchChecked(name)]));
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
