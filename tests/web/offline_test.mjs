// The page offline through its service worker.
import {test} from 'node:test';
import assert from 'node:assert/strict';
import {execFileSync} from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import {top, webDir, server, browser, work, startServer} from './rig.mjs';

test('offline: after one visit the page loads and animates without the network; a new build replaces the kept one', async () => {
    const folder = path.join(work, 'offline-site');
    fs.mkdirSync(folder, {recursive: true});
    for (const name of fs.readdirSync(webDir)) fs.copyFileSync(path.join(webDir, name), path.join(folder, name));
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
        await page.waitForFunction(() => window.kivoTest && kivoTest.screen.includes('KIVO-Siteswap :'), {timeout: 10000});
        await page.evaluate(() => navigator.serviceWorker.ready);
        await offline();
        await page.reload();
        await page.waitForFunction(() => window.kivoTest && kivoTest.screen.includes('KIVO-Siteswap :'), {timeout: 10000});
        await page.keyboard.type('531');
        for (let i = 0; i < 4; i++) await page.keyboard.press('Enter');
        await page.waitForFunction(() => kivoTest.graphics && kivoTest.presented > 10, {timeout: 10000});
        // a reload of the address it shows then, offline too
        await page.reload();
        await page.waitForFunction(() => window.kivoTest && kivoTest.graphics && kivoTest.presented > 10, {timeout: 10000});

        // a new build on the server, made as the build makes one: changed files, then the
        // service worker that names them. The next load online shows it, and once its
        // worker has kept the new set, so does the next offline: every file of the new
        // build, also the GIF maker, which a plain visit does not load
        await online();
        const html = fs.readFileSync(path.join(folder, 'index.html'), 'utf8');
        fs.writeFileSync(path.join(folder, 'index.html'), html.replace('<title>KIVO v1.0</title>', '<title>KIVO v1.0 (new)</title>'));
        fs.appendFileSync(path.join(folder, 'kivo-gif.js'), '\n// the new build\n');
        const oldWorker = fs.readFileSync(path.join(folder, 'sw.js'), 'utf8');
        execFileSync('cmake', [`-DPAGE=${folder}`, `-DTEMPLATE=${path.join(top, 'web', 'sw.js')}`,
                               '-P', path.join(top, 'tools', 'page-service-worker.cmake')]);
        const version = fs.readFileSync(path.join(folder, 'sw.js'), 'utf8').match(/const VERSION = '([0-9a-f]{16})'/)[1];
        assert.ok(!oldWorker.includes(version));
        await page.goto(site.address);
        assert.equal(await page.title(), 'KIVO v1.0 (new)');
        await page.waitForFunction(() => window.kivoTest && kivoTest.ready, {timeout: 10000});
        await page.waitForFunction(async v => JSON.stringify(await caches.keys()) === JSON.stringify([`kivo-page-${v}`]),
                                   {timeout: 10000, polling: 100}, version);
        await offline();
        await page.reload();
        assert.equal(await page.title(), 'KIVO v1.0 (new)');
        await page.waitForFunction(() => window.kivoTest && kivoTest.screen.includes('KIVO-Siteswap :'), {timeout: 10000});
        assert.ok((await page.evaluate(() => fetch('kivo-gif.js').then(r => r.text()))).endsWith('// the new build\n'));
    } finally {
        await page.setOfflineMode(false);
        await page.close();
        if (site) await site.close();
    }
});
