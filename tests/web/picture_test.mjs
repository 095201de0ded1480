// The picture and the tones against kivo-export's, and the pause.
import {test} from 'node:test';
import assert from 'node:assert/strict';
import {browser, openPage, waitForText, exportRun, compareCanvas, compareShown, checkHeldFrame} from './rig.mjs';

test('picture: #531 shows kivo-export\'s frames pixel for pixel, with its tones', async () => {
    const run = exportRun('531', '531', 300);
    const frame = run.pictures.filter(f => f <= 300).pop();
    const page = await checkHeldFrame('#531', run, frame);
    // the picture is shown crisp, in the 4:3 shape
    const shape = await page.evaluate(() => {
        const canvas = document.getElementById('picture');
        const box = canvas.getBoundingClientRect();
        return {ratio: box.width / box.height, rendering: getComputedStyle(canvas).imageRendering};
    });
    assert.ok(Math.abs(shape.ratio - 4 / 3) < 0.01, `shown ${shape.ratio}:1`);
    assert.equal(shape.rendering, 'pixelated');
    // and on a screen of two pixels a CSS pixel (devicePixelRatio 2)
    await page.setViewport({width: 1280, height: 720, deviceScaleFactor: 2});
    const sharp = await compareShown(page, run.png(frame));
    assert.deepEqual(sharp.size, [1920, 1440]);
    assert.equal(sharp.differ, 0, `${sharp.differ} screen pixels differ at devicePixelRatio 2, the first at ${sharp.first}`);
    if (process.env.KIVO_WEB_SCREENSHOT) {
        await page.setViewport({width: 1000, height: 560});
        await page.screenshot({path: process.env.KIVO_WEB_SCREENSHOT});
    }
    await page.close();
});

test('picture: #97531 with W, P and 3 pressed at given frames is kivo-export\'s', async () => {
    const keys = [[120, 'W'], [121, 'W'], [200, 'P'], [260, '3']];
    const run = exportRun('97531', '97531', 400, ['--keys', keys.map(([f, k]) => `${f}:${k}`).join(',')]);
    const frame = run.pictures.filter(f => f <= 400).pop();
    const page = await checkHeldFrame('#97531', run, frame, keys.map(([f, k]) => [f, k.charCodeAt(0)]));
    await page.close();
});

test('pause: F12 holds the animation, Pause lets it go on exactly where it stood', async () => {
    const run = exportRun('531-pause', '531', 300);
    const frame = run.pictures.filter(f => f <= 300).pop();
    const page = await openPage('#531', {holdAt: frame});
    await page.waitForFunction(() => kivoTest.graphics && kivoTest.presented > 20, {timeout: 10000});
    await page.keyboard.press('F12');
    await page.waitForFunction(() => kivoTest.paused, {timeout: 5000});
    const held = await page.evaluate(() => [kivoTest.frame, kivoTest.presented]);
    assert.ok(held[0] < frame, 'paused before the frame the test holds');
    assert.equal(await page.$eval('#paused', e => getComputedStyle(e).display), 'block', 'the page says it is paused');
    await new Promise(resolve => setTimeout(resolve, 300));
    assert.deepEqual(await page.evaluate(() => [kivoTest.frame, kivoTest.presented]), held, 'nothing presented while paused');
    await page.keyboard.press('Pause');
    await page.waitForFunction(() => !kivoTest.paused && kivoTest.held, {timeout: 30000});
    assert.equal(await page.$eval('#paused', e => getComputedStyle(e).display), 'none');
    // the animation went on as if no time had passed: the same picture at the same frame
    assert.equal(await page.evaluate(() => kivoTest.frame), frame);
    const result = await compareCanvas(page, run.png(frame));
    assert.equal(result.differ, 0, `${result.differ} pixels differ after the pause`);
    assert.deepEqual((await page.evaluate(() => kivoTest.tones)).filter(([f]) => f <= frame),
                     run.tones.filter(([f]) => f <= frame));
    // the key started the sound: the tones after it went to Web Audio, each
    // at least its 10 ms long, at the renderer's level, one after the other
    const {played, rate} = await page.evaluate(() => ({played: kivoTest.played, rate: kivoPage.audioRate()}));
    assert.ok(rate > 0, 'Web Audio runs after the first key');
    assert.ok(played.length > 0, 'tones went to Web Audio');
    for (const [count, peak] of played) {
        assert.ok(count >= Math.floor(rate * 0.01), `a tone of ${count} samples at ${rate} Hz`);
        assert.ok(peak > 0.18 && peak <= 0.22, `a tone's peak ${peak}`);
    }
    for (let i = 1; i < played.length; i++) assert.ok(played[i][2] >= played[i - 1][3] - 1e-9, 'tones do not overlap');
    assert.deepEqual(page.errors, []);
    await page.close();
});

test('tones: late timers (a hidden tab, a busy machine) make no tone longer than the program sounds it', async () => {
    const page = await openPage();
    await waitForText(page, 'KIVO-Siteswap :');
    // a hidden tab fires its timers at most once a second, a busy machine
    // late: here every timer fires 60 ms after it was due
    await page.evaluate(() => {
        const due = window.setTimeout;
        window.setTimeout = (callback, ms, ...rest) => due(callback, (ms || 0) + 60, ...rest);
    });
    await page.keyboard.type('97531');
    for (let i = 0; i < 4; i++) await page.keyboard.press('Enter');
    await page.waitForFunction(() => kivoTest.played.length >= 3, {timeout: 30000});
    const {played, rate} = await page.evaluate(() => ({played: kivoTest.played, rate: kivoPage.audioRate()}));
    assert.ok(rate > 0);
    // the throw's tone sounds for its 10 ms of the program's time
    for (const [count] of played) assert.equal(count, Math.round(rate * 0.01), `a tone of ${count} samples at ${rate} Hz`);
    assert.deepEqual(page.errors, []);
    await page.close();
});

test('a page left juggling for days keeps a bounded record of its tones', async () => {
    const page = await openPage();
    await waitForText(page, 'KIVO-Siteswap :');
    // a day of 531 sounds about 300000 tones; the page records each
    const record = await page.evaluate(() => {
        for (let i = 1; i <= 300000; i++) kivoPage.tone(0, 0, i, 400);
        return {length: kivoTest.tones.length, last: kivoTest.tones[kivoTest.tones.length - 1]};
    });
    assert.ok(record.length <= 20000, `${record.length} tones kept`);
    assert.deepEqual(record.last, [300000, 400], 'the latest tones are kept');
    await page.close();
});

test('a hidden tab holds the animation and its tones, the GIF goes on; shown again it goes on exactly where it stood', async () => {
    const run = exportRun('531-hidden', '531', 300);
    const frame = run.pictures.filter(f => f <= 300).pop();
    const page = await openPage('#531', {holdAt: frame});
    await page.waitForFunction(() => kivoTest.graphics && kivoTest.presented > 20, {timeout: 10000});
    // a click on the picture lets the page sound
    await page.click('#picture');
    await page.waitForFunction(() => kivoPage.audioRate() > 0, {timeout: 5000});
    await page.evaluate(() => { document.getElementById('gifseconds').value = '1'; });
    await page.click('#savegif');
    const other = await browser.newPage();
    try {
        await other.bringToFront();
        await page.waitForFunction(() => document.hidden && kivoPage.audioRate() === 0, {timeout: 5000, polling: 100});
        const held = await page.evaluate(() => [kivoTest.frame, kivoTest.presented, kivoTest.tones.length]);
        assert.ok(held[0] < frame, 'hidden before the frame the test holds');
        // (a hidden page has no animation frames to poll at)
        await page.waitForFunction(() => kivoTest.gif, {timeout: 30000, polling: 100});
        assert.deepEqual(await page.evaluate(() => [kivoTest.frame, kivoTest.presented, kivoTest.tones.length, document.hidden]),
                         [...held, true], 'nothing presented or sounded while hidden, the GIF made meanwhile');
        assert.equal(await page.$eval('#paused', e => getComputedStyle(e).display), 'none', 'no pause key was pressed');
        await page.bringToFront();
        await page.waitForFunction(() => kivoTest.held, {timeout: 30000});
        assert.equal(await page.evaluate(() => kivoTest.frame), frame);
        const result = await compareCanvas(page, run.png(frame));
        assert.equal(result.differ, 0, `${result.differ} pixels differ after the tab was shown again`);
        assert.deepEqual((await page.evaluate(() => kivoTest.tones)).filter(([f]) => f <= frame),
                         run.tones.filter(([f]) => f <= frame));
        assert.ok(await page.evaluate(() => kivoPage.audioRate() > 0), 'the tones sound again');
        assert.deepEqual(page.errors, []);
    } finally {
        await other.close();
        await page.close();
    }
});
