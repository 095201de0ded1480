// The page offline first through its service worker: the kept set answers
// whatever the network does, and a new build is taken whole, at the next load.
import {test} from 'node:test';
import assert from 'node:assert/strict';
import {execFileSync} from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import {top, webDir, browser, work, startServer} from './rig.mjs';

// A copy of the page in its own folder, to change as a new build would.
function copySite(name) {
    const folder = path.join(work, name);
    fs.mkdirSync(folder, {recursive: true});
    for (const file of fs.readdirSync(webDir)) fs.copyFileSync(path.join(webDir, file), path.join(folder, file));
    return folder;
}

// A new build in `folder`, made as the build makes one: changed files, then
// the service worker that names them. Its version.
function newBuild(folder, title) {
    const html = fs.readFileSync(path.join(folder, 'index.html'), 'utf8');
    fs.writeFileSync(path.join(folder, 'index.html'), html.replace(/<title>[^<]*<\/title>/, `<title>${title}</title>`));
    fs.appendFileSync(path.join(folder, 'kivo-gif.js'), `\n// ${title}\n`);
    execFileSync('cmake', [`-DPAGE=${folder}`, `-DTEMPLATE=${path.join(top, 'web', 'sw.js')}`,
                           '-P', path.join(top, 'tools', 'page-service-worker.cmake')]);
    return fs.readFileSync(path.join(folder, 'sw.js'), 'utf8').match(/const VERSION = '([0-9a-f]{16})'/)[1];
}

const keptSets = page => page.evaluate(async () => (await caches.keys()).sort());
async function keptSet(page, version) {
    await page.waitForFunction(async v => JSON.stringify(await caches.keys()) === JSON.stringify([`kivo-page-${v}`]),
                               {timeout: 15000, polling: 100}, version);
}
const atPrompt = page => page.waitForFunction(() => window.kivoTest && kivoTest.screen.includes('KIVO-Siteswap :'), {timeout: 10000});

test('offline: after one visit the page loads and animates without the network; a new build is taken whole at the next load', async () => {
    const folder = copySite('offline-site');
    // offline as a phone on a train is: the page's requests refused, and the
    // server gone too, so that the service worker's own fetches fail as well
    let site = await startServer(folder);
    const port = Number(new URL(site.address).port);
    const page = await browser.newPage();
    const offline = async () => {
        await page.setOfflineMode(true);
        await site.close();
        site = null;
    };
    const online = async () => {
        site = await startServer(folder, port);
        await page.setOfflineMode(false);
    };
    try {
        await page.goto(site.address);
        await atPrompt(page);
        await page.evaluate(() => navigator.serviceWorker.ready);
        const first = fs.readFileSync(path.join(folder, 'sw.js'), 'utf8').match(/const VERSION = '([0-9a-f]{16})'/)[1];
        await keptSet(page, first);
        await offline();
        await page.reload();
        await atPrompt(page);
        await page.keyboard.type('531');
        for (let i = 0; i < 4; i++) await page.keyboard.press('Enter');
        await page.waitForFunction(() => kivoTest.graphics && kivoTest.presented > 10, {timeout: 10000});
        // a reload of the address it shows then, offline too
        await page.reload();
        await page.waitForFunction(() => window.kivoTest && kivoTest.graphics && kivoTest.presented > 10, {timeout: 10000});
        // the GIF maker is kept once it has been used, offline too
        assert.equal(await page.evaluate(async () => Boolean(await caches.match('kivo-gif.wasm'))), false, 'not kept before its use');
        await online();
        await page.evaluate(() => { document.getElementById('gifseconds').value = '1'; });
        await page.click('#savegif');
        await page.waitForFunction(() => kivoTest.gif, {timeout: 30000});
        assert.equal(await page.evaluate(async () => Boolean(await caches.match('kivo-gif.wasm'))), true, 'kept once used');

        // a new build on the server whose kivo.wasm the network drops: the
        // page stays the kept build's, whole, and keeps working
        const version = newBuild(folder, 'KIVO v1.0 (new)');
        const wasm = fs.readFileSync(path.join(folder, 'kivo.wasm'));
        fs.rmSync(path.join(folder, 'kivo.wasm'));
        await page.goto(site.address);
        assert.equal(await page.title(), 'KIVO v1.0');
        await atPrompt(page);
        await new Promise(resolve => setTimeout(resolve, 1000));
        assert.deepEqual(await keptSets(page), [`kivo-page-${first}`], 'the new build, not whole, is not taken');
        // all of it there: fetched and checked in the background, and shown at the next load
        fs.writeFileSync(path.join(folder, 'kivo.wasm'), wasm);
        await page.goto(site.address);
        await atPrompt(page);
        await keptSet(page, version);
        await page.reload();
        assert.equal(await page.title(), 'KIVO v1.0 (new)');
        await atPrompt(page);
        // offline: the new set, with the GIF maker of the new build, as it was used before
        await offline();
        await page.reload();
        assert.equal(await page.title(), 'KIVO v1.0 (new)');
        await atPrompt(page);
        assert.ok((await page.evaluate(() => fetch('kivo-gif.js').then(r => r.text()))).endsWith('// KIVO v1.0 (new)\n'));
        assert.deepEqual(page.errors ?? [], []);
    } finally {
        await page.setOfflineMode(false);
        await page.close();
        if (site) await site.close();
    }
});

test('offline first: a network that never answers, a 503, a login page of its own and a slow server each get the kept page', async () => {
    const site = await startServer(copySite('network-site'));
    let mode = 'through';
    const waiting = [];
    // between the browser and the page's server: passes requests through, or
    // answers as a bad network does
    const network = http.createServer((request, response) => {
        if (mode === 'never') {
            waiting.push(response);
        } else if (mode === '503') {
            response.writeHead(503, {'Content-Type': 'text/plain'}).end('Service Unavailable');
        } else if (mode === 'login') {
            response.writeHead(200, {'Content-Type': 'text/html'}).end('<!DOCTYPE html><title>Log in to the Wi-Fi</title><p>Log in first.');
        } else {
            const pass = () => http.get(new URL(request.url, site.address), upstream => {
                response.writeHead(upstream.statusCode, upstream.headers);
                upstream.pipe(response);
            });
            // slow: far slower than any wait here
            if (mode === 'slow') waiting.push(setTimeout(pass, 120000));
            else pass();
        }
    });
    await new Promise(resolve => network.listen(0, '127.0.0.1', resolve));
    const address = `http://127.0.0.1:${network.address().port}/`;
    const page = await browser.newPage();
    try {
        await page.goto(address);
        await atPrompt(page);
        await page.evaluate(() => navigator.serviceWorker.ready);
        await page.waitForFunction(async () => (await caches.keys()).length === 1, {timeout: 15000, polling: 100});
        const kept = await keptSets(page);
        for (const bad of ['never', '503', 'login', 'slow']) {
            mode = bad;
            await page.goto('about:blank');
            await page.goto(address + '#531', {timeout: 10000});
            assert.match(await page.title(), /KIVO v1\.0$/, bad);
            await page.waitForFunction(() => window.kivoTest && kivoTest.graphics && kivoTest.presented > 10, {timeout: 10000});
            assert.deepEqual(await keptSets(page), kept, `${bad}: the kept set stays`);
        }
    } finally {
        await page.close();
        for (const item of waiting) {
            if (typeof item.destroy === 'function') item.destroy();
            else clearTimeout(item);
        }
        network.closeAllConnections();
        await new Promise(resolve => network.close(resolve));
        await site.close();
    }
});

test('offline: a first visit fetches each of its files once, the worker taking them from the browser\'s copy; offline it reloads', async () => {
    // the plain address, and a link the page rewrites in its clean form
    // (the worker asks the page where it came from)
    for (const address of ['', '?left=2&balls=3&pattern=531']) {
        const folder = copySite('first-visit-site');
        let site = await startServer(folder);
        const page = await browser.newPage();
        try {
            await page.goto(site.address + address);
            await page.waitForFunction(() => window.kivoTest && kivoTest.ready, {timeout: 10000});
            await keptSet(page, fs.readFileSync(path.join(folder, 'sw.js'), 'utf8').match(/const VERSION = '([0-9a-f]{16})'/)[1]);
            const counts = {};
            for (const request of site.requests) counts[request] = (counts[request] ?? 0) + 1;
            // (the browser asks again for the tab's icon when the address changes)
            delete counts['/icon.svg'];
            assert.deepEqual(counts, {'/': 1, '/kivo.js': 1, '/kivo.wasm': 1, '/font.dat': 1, '/manifest.webmanifest': 1, '/sw.js': 1},
                             `${address}: what the server was asked for`);
            const home = site.address;
            await site.close();
            site = null;
            await page.setOfflineMode(true);
            await page.goto('about:blank');
            await page.goto(home + '#531');
            await page.waitForFunction(() => window.kivoTest && kivoTest.graphics && kivoTest.presented > 10, {timeout: 10000});
            assert.deepEqual(page.errors ?? [], []);
        } finally {
            await page.setOfflineMode(false);
            await page.close();
            if (site) await site.close();
        }
    }
});
