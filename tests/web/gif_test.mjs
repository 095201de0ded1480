// The page's GIF against kivo-export's.
import {test} from 'node:test';
import assert from 'node:assert/strict';
import {execFileSync} from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import {webDir, kivoExport, fontFile, browser, work, openPage, keyList, startServer, decodeGif} from './rig.mjs';

test('GIF: made in the page, it is kivo-export\'s frame for frame, pictures and delays, with the keys given', async () => {
    const cases = [
        {pattern: '97531', seconds: 3, scale: 2, aspect: '4:3', keys: [[40, 'W'], [41, 'W'], [90, 'P'], [150, '3']]},
        {pattern: '441', seconds: 2, scale: 1, aspect: '1:1', keys: [[20, '+'], [60, 'L']]},
    ];
    for (const c of cases) {
        const page = await openPage('#' + c.pattern, {keys: c.keys.map(([f, k]) => [f, k.charCodeAt(0)])});
        await page.waitForFunction(() => kivoTest.graphics && kivoTest.presented > 200, {timeout: 20000});
        // and a key pressed on the page, wherever it falls
        await page.keyboard.press('q');
        await page.waitForFunction(() => kivoTest.keys.some(([, code]) => code === 113), {timeout: 5000});
        await page.evaluate(c => {
            document.getElementById('gifseconds').value = c.seconds;
            document.getElementById('gifscale').value = String(c.scale);
            document.getElementById('gifaspect').value = c.aspect;
            window.progressShown = false;
            new MutationObserver(() => { if (!document.getElementById('gifprogress').hidden) window.progressShown = true; })
                .observe(document.getElementById('gifprogress'), {attributes: true});
        }, c);
        const presented = await page.evaluate(() => kivoTest.presented);
        await page.click('#savegif');
        await page.waitForFunction(() => kivoTest.gif, {timeout: 60000});
        assert.ok(await page.evaluate(() => window.progressShown), 'progress was shown');
        assert.ok(await page.evaluate(p => kivoTest.graphics && kivoTest.presented > p, presented), 'the animation went on');
        const gif = Buffer.from(await page.evaluate(() => btoa(String.fromCharCode(...kivoTest.gif))), 'base64');
        const keys = await page.evaluate(() => kivoTest.keys);

        const file = path.join(work, `export-${c.pattern}.gif`);
        execFileSync(kivoExport, [c.pattern, '--seconds', String(c.seconds), '--scale', String(c.scale), '--aspect', c.aspect,
                                  '--keys', keyList(keys), '--font', fontFile, '-o', file]);
        const want = decodeGif(new Uint8Array(fs.readFileSync(file)));
        const got = decodeGif(new Uint8Array(gif));
        assert.deepEqual([got.width, got.height, got.loops], [want.width, want.height, want.loops]);
        assert.ok(want.frames.length > 20, `${want.frames.length} frames`);
        assert.deepEqual(got.frames.map(f => f.delay), want.frames.map(f => f.delay), 'the delays');
        for (let i = 0; i < want.frames.length; i++) {
            assert.ok(Buffer.compare(Buffer.from(got.frames[i].rgb), Buffer.from(want.frames[i].rgb)) === 0, `${c.pattern}: frame ${i} differs`);
        }
        assert.match(await page.$eval('#gifstate', e => e.textContent), new RegExp(`^kivo-${c.pattern}\\.gif, \\d+ KB$`));
        assert.deepEqual(page.errors, []);
        await page.close();
    }
});

test('GIF: a page without its GIF maker says so, and the button works again', async () => {
    const folder = path.join(work, 'no-gif');
    fs.mkdirSync(folder, {recursive: true});
    for (const name of fs.readdirSync(webDir)) if (name !== 'kivo-gif.wasm') fs.copyFileSync(path.join(webDir, name), path.join(folder, name));
    const site = await startServer(folder);
    const page = await browser.newPage();
    try {
        await page.goto(site.address + '#531');
        await page.waitForFunction(() => window.kivoTest && kivoTest.graphics && kivoTest.presented > 10, {timeout: 10000});
        await page.click('#savegif');
        await page.waitForFunction(() => document.getElementById('gifstate').textContent.includes('did not load'), {timeout: 10000});
        assert.deepEqual(await page.evaluate(() => [document.getElementById('savegif').disabled, document.getElementById('gifprogress').hidden,
                                                    kivoTest.graphics]), [false, true, true]);
    } finally {
        await page.close();
        await site.close();
    }
});
