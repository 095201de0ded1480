// The page's smaller details: the GIF's length mended and said, the cursor
// still under reduced motion, the dark colour scheme, the manifest, touch
// sizes, and the side panel within itself on the desktop.
import {test} from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import {webDir, browser, server, openPage, openPhone, waitForText, shot} from './rig.mjs';

test('details: Seconds out of 1 to 60 is mended in the field and said so; the GIF is that long', async () => {
    for (const [typed, seconds] of [['0', 1], ['99', 60]]) {
        const page = await openPage('#3');
        await page.waitForFunction(() => kivoTest.graphics && kivoTest.presented > 5, {timeout: 10000});
        await page.evaluate(t => { document.getElementById('gifseconds').value = t; }, typed);
        await page.click('#savegif');
        await page.waitForFunction(() => kivoTest.gif, {timeout: 60000});
        assert.equal(await page.$eval('#gifseconds', e => e.value), String(seconds), typed);
        assert.match(await page.$eval('#gifstate', e => e.textContent), new RegExp(`^A GIF is 1 to 60 s long: ${seconds} s\\. kivo-3\\.gif`));
        await page.close();
    }
});

test('details: under reduced motion the cursor stays lit; the page is dark for the browser too; the manifest names its app', async () => {
    const page = await browser.newPage();
    await page.emulateMediaFeatures([{name: 'prefers-reduced-motion', value: 'reduce'}]);
    await page.goto(server.address);
    await page.waitForFunction(() => window.kivoTest && kivoTest.screen.includes('KIVO-Siteswap :'), {timeout: 10000});
    const states = await page.evaluate(async () => {
        const seen = new Set();
        for (let i = 0; i < 30; i++) {
            seen.add(getComputedStyle(document.getElementById('cursor')).visibility);
            await new Promise(resolve => setTimeout(resolve, 50));
        }
        return [...seen];
    });
    assert.deepEqual(states, ['visible']);
    assert.equal(await page.evaluate(() => getComputedStyle(document.documentElement).colorScheme), 'dark');
    await page.close();
    const manifest = JSON.parse(fs.readFileSync(path.join(webDir, 'manifest.webmanifest'), 'utf8'));
    assert.equal(manifest.id, './');
});

test('details: on a phone the switch and the GIF\'s fields are large enough to touch; on the desktop the side panel holds its controls', async () => {
    const phone = await openPhone();
    await waitForText(phone, 'KIVO-Siteswap :');
    const sizes = await phone.evaluate(() => Object.fromEntries(['notation', 'gifseconds', 'gifscale', 'gifaspect'].map(id => {
        const box = document.getElementById(id).getBoundingClientRect();
        return [id, [Math.round(box.width), Math.round(box.height)]];
    })));
    for (const [id, [width, height]] of Object.entries(sizes)) {
        assert.ok(width >= 24 && height >= 24 && (id === 'notation' || (height >= 44 && width >= 48)), `${id}: ${width} x ${height}`);
    }
    await phone.close();
    for (const [width, height] of [[1280, 900], [1920, 1080]]) {
        const page = await openPage();
        await page.setViewport({width, height});
        await waitForText(page, 'KIVO-Siteswap :');
        const panel = await page.$eval('aside', e => [e.scrollWidth, e.clientWidth]);
        assert.ok(panel[0] <= panel[1], `${width} x ${height}: the side panel is ${panel[0]} px wide inside ${panel[1]}`);
        await page.close();
    }
});

test('details: on the desktop the GIF\'s controls are in sight without scrolling, and the text screen\'s 80 columns fit beside the panel', async () => {
    for (const [width, height] of [[1366, 768], [1280, 900], [1920, 1080], [1280, 720]]) {
        const page = await openPage();
        await page.setViewport({width, height});
        await waitForText(page, 'KIVO-Siteswap :');
        const seen = await page.evaluate(() => {
            const box = id => document.getElementById(id).getBoundingClientRect();
            const main = document.querySelector('main').getBoundingClientRect();
            return {
                gif: ['gifseconds', 'gifscale', 'gifaspect', 'savegif'].map(id => box(id).bottom),
                text: [box('text').left, box('text').right, box('text').bottom, main.left, main.right],
                scrolled: document.querySelector('aside').scrollTop,
            };
        });
        const [left, right, bottom, mainLeft, mainRight] = seen.text;
        assert.ok(left >= mainLeft && right <= mainRight && bottom <= height,
                  `${width} x ${height}: the text screen ${left}-${right} (to ${bottom}) within ${mainLeft}-${mainRight}`);
        if (height >= 768) {
            assert.equal(seen.scrolled, 0);
            assert.ok(Math.max(...seen.gif) <= height, `${width} x ${height}: the GIF's controls end at ${Math.max(...seen.gif)}`);
        }
        if (width === 1366) {
            await page.keyboard.type('531');
            for (let i = 0; i < 4; i++) await page.keyboard.press('Enter');
            await page.waitForFunction(() => kivoTest.graphics && kivoTest.presented > 10, {timeout: 10000});
            await shot(page, 'desktop-1366x768-gif-in-sight');
        }
        await page.close();
    }
});
