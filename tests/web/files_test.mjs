// The page's files: what the build makes, a page in any folder, a page missing its files or stopped.
import {test} from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import {userWebDir, webDir, fontFile, server, browser, work, openPage, pageScreen, waitForText, startServer} from './rig.mjs';

test('the page is its program, its GIF maker, its diagrams, the font and what makes it installable, nothing else', () => {
    for (const folder of [userWebDir, webDir]) {
        assert.deepEqual(fs.readdirSync(folder).sort(), ['apple-touch-icon.png', 'diagram.js', 'font.dat', 'icon-192.png', 'icon-512.png',
                                                         'icon-maskable-512.png', 'icon.svg', 'index.html', 'kivo-diagram.js',
                                                         'kivo-diagram.wasm', 'kivo-gif.js', 'kivo-gif.wasm',
                                                         'kivo.js', 'kivo.wasm', 'manifest.webmanifest', 'sw.js'], folder);
        assert.deepEqual(fs.readFileSync(path.join(folder, 'font.dat')), fs.readFileSync(fontFile));
    }
});

test('the page users load has no test hooks: they are in the tests\' copy only', async () => {
    const hooks = /kivo_test_|kivoTest/;
    for (const name of fs.readdirSync(userWebDir)) {
        const found = fs.readFileSync(path.join(userWebDir, name)).toString('latin1').match(hooks);
        assert.equal(found, null, `${name} holds ${found}`);
    }
    // the names looked for are the ones the tests' copy has
    const tests = fs.readFileSync(path.join(webDir, 'kivo.js'), 'utf8');
    for (const name of ['window.kivoTest=', 'window.kivoTestSetup', '_kivo_test_key_at', '_kivo_test_hold_at', '_kivo_test_release'])
        assert.ok(tests.includes(name), `the tests' copy has ${name}`);
    // and the page users load runs without them
    const site = await startServer(userWebDir);
    const page = await browser.newPage();
    try {
        const errors = [];
        page.on('pageerror', error => errors.push(error.message));
        await page.goto(site.address + '#531');
        await page.waitForFunction(() => document.body.classList.contains('graphics'), {timeout: 10000});
        assert.deepEqual(await page.evaluate(() => [typeof window.kivoTest, typeof window._kivo_test_key_at]),
                         ['undefined', 'undefined']);
        assert.deepEqual(errors, []);
    } finally {
        await page.close();
        await site.close();
    }
});

test('the page works from any folder of a static server', async () => {
    // several folders deep, with spaces in their names
    const folder = path.join(work, 'site', 'my juggling', 'kivo page');
    fs.mkdirSync(folder, {recursive: true});
    for (const name of fs.readdirSync(webDir)) fs.copyFileSync(path.join(webDir, name), path.join(folder, name));
    const site = await startServer(path.join(work, 'site'));
    try {
        const page = await browser.newPage();
        const failed = [];
        page.on('requestfailed', request => failed.push(request.url()));
        page.on('response', response => { if (response.status() >= 400) failed.push(response.url()); });
        await page.goto(site.address + 'my%20juggling/kivo%20page/#531');
        await page.waitForFunction(() => window.kivoTest && kivoTest.graphics && kivoTest.presented > 5, {timeout: 10000});
        assert.deepEqual(failed, []);
        await page.close();
    } finally {
        await site.close();
    }
});

test('without its font file, or with a short one, the page says what the program says', async () => {
    const cases = [
        {name: 'none', font: null, message: 'The file font.dat was not found.'},
        {name: 'short', font: fs.readFileSync(fontFile).subarray(0, 1000),
         message: 'The file font.dat has to have the size 64 K and it doesn\'t.'},
    ];
    for (const c of cases) {
        const folder = path.join(work, 'font-' + c.name);
        fs.mkdirSync(folder, {recursive: true});
        for (const name of ['index.html', 'kivo.js', 'kivo.wasm']) fs.copyFileSync(path.join(webDir, name), path.join(folder, name));
        if (c.font) fs.writeFileSync(path.join(folder, 'font.dat'), c.font);
        const site = await startServer(folder);
        try {
            const page = await browser.newPage();
            await page.goto(site.address);
            await page.waitForFunction(t => window.kivoTest && kivoTest.screen.includes(t), {timeout: 10000}, c.message);
            assert.deepEqual((await pageScreen(page)).filter(row => row !== ''), [c.message], c.name);
            await page.close();
        } finally {
            await site.close();
        }
    }
});

test('a program that loaded and then stopped says so, not that it did not load', async () => {
    const page = await openPage();
    await waitForText(page, 'KIVO-Siteswap :');
    await page.evaluate(() => { try { abort('OOM'); } catch (e) { /* the abort's own error */ } });
    await page.waitForFunction(() => kivoTest.failed, {timeout: 5000});
    const rows = await pageScreen(page);
    assert.equal(rows[0], 'KIVO stopped: OOM.');
    assert.equal(rows[1], 'Reload the page to start it again.');
    await page.close();
});

test('a page without its kivo.wasm, or opened as a file, says that the program did not load', async () => {
    const folder = path.join(work, 'no-wasm');
    fs.mkdirSync(folder, {recursive: true});
    for (const name of ['index.html', 'kivo.js', 'font.dat']) fs.copyFileSync(path.join(webDir, name), path.join(folder, name));
    const site = await startServer(folder);
    try {
        for (const address of [site.address + '#531', 'file://' + path.join(webDir, 'index.html') + '#531']) {
            const page = await browser.newPage();
            await page.goto(address);
            await page.waitForFunction(() => window.kivoTest && kivoTest.screen !== '', {timeout: 10000});
            const rows = await pageScreen(page);
            assert.equal(rows[0], 'KIVO could not start: kivo.wasm did not load.', address);
            assert.equal(await page.evaluate(() => kivoTest.failed), true);
            await page.close();
        }
    } finally {
        await site.close();
    }
});
