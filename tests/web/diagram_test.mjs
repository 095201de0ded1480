// The page's diagram panel: loaded only when it is asked for, the ladder and
// causal switch and the hide switch, and the tracker at the beat the program
// is at, at held frames, compared with kivo-export's trace of the same
// animation (also with the speed changed and after a pause).
import {test} from 'node:test';
import assert from 'node:assert/strict';
import {execFileSync} from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import {kivoExport, fontFile, server, browser, work, shot} from './rig.mjs';

// A page with the diagram switched on (as the browser remembers it) or off,
// in a browser context of its own, so that what it remembers stays there.
async function openPage(address, {diagram = true, holdAt = 0, keys = [], touch = null} = {}) {
    const context = await browser.createBrowserContext();
    const page = await context.newPage();
    const close = page.close.bind(page);
    page.close = async () => {
        await close();
        await context.close();
    };
    if (touch) {
        await page.emulate({viewport: {deviceScaleFactor: 2, isMobile: true, hasTouch: true, ...touch},
                            userAgent: 'Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 Mobile Safari/537.36'});
    } else {
        await page.setViewport({width: 1280, height: 720});
    }
    page.errors = [];
    page.on('pageerror', error => page.errors.push(error.message));
    page.requested = [];
    page.on('request', request => page.requested.push(path.basename(new URL(request.url()).pathname)));
    await page.evaluateOnNewDocument((on, setup) => {
        localStorage.setItem('kivo-diagram', on ? '1' : '0');
        localStorage.setItem('kivo-diagram-view', 'ladder');
        window.kivoTestSetup = setup;
    }, diagram, {holdAt, keys});
    await page.goto(server.address + address);
    await page.waitForFunction(() => window.kivoTest && kivoTest.ready, {timeout: 10000});
    return page;
}

// kivo-export's trace of the same animation: each frame's tick and whether
// it was presented; a beat comes at a frame whose tick is not the last one's
// plus one (0 after a beat, or the count that + sets).
function exportTrace(name, args) {
    const file = path.join(work, `${name}.csv`);
    execFileSync(kivoExport, [...args, '--trace', file, '--font', fontFile]);
    const rows = fs.readFileSync(file, 'utf8').split('\n').filter(row => /^\d/.test(row)).map(row => row.split(','));
    const beats = [];
    let tick = 0;
    const presented = [];
    for (const row of rows) {
        const frame = Number(row[0]), now = Number(row[4]);
        if (now !== tick + 1) beats.push(frame);
        tick = now;
        if (row[1] === '1') presented.push(frame);
    }
    return {beats, presented};
}

// Where the page's tracker stands, in beats from the drawing's top, and the
// window it stands in.
async function tracker(page) {
    return page.evaluate(() => {
        const panel = document.getElementById('diagram');
        const line = panel.querySelector('svg #tracker');
        return {
            beat: (Number(line.getAttribute('y1')) - Number(panel.dataset.top)) / Number(panel.dataset.beatHeight),
            visible: line.getAttribute('visibility'),
            firstBeat: Number(panel.dataset.firstBeat),
            beats: Number(panel.dataset.beats),
            frame: kivoTest.frame,
        };
    });
}

// The beat the program is at, at `frame`, as the trace says: the latest
// beat, and how far the frame is on to the next; in the diagram's window,
// which the animation repeats.
function traceBeat(trace, frame, firstBeat, beats) {
    const k = trace.beats.filter(f => f <= frame).length - 1;
    assert.ok(k >= 0 && k + 1 < trace.beats.length, `frame ${frame} lies between two beats of the trace`);
    const fraction = (frame - trace.beats[k]) / (trace.beats[k + 1] - trace.beats[k]);
    return (((k - firstBeat) % beats) + beats) % beats + fraction;
}

async function expectTrackerAtHeldFrames(address, exportArgs, frames, keys = []) {
    const trace = exportTrace(address.replace(/\W/g, '_'), [...exportArgs, '--frames', String(Math.max(...frames) + 200),
        ...(keys.length ? ['--keys', keys.map(([f, k]) => `${f}:${k}`).join(',')] : [])]);
    for (const wanted of frames) {
        const frame = trace.presented.filter(f => f <= wanted).pop();
        const page = await openPage(address, {holdAt: frame, keys: keys.map(([f, k]) => [f, k.charCodeAt(0)])});
        await page.waitForFunction(() => kivoTest.held, {timeout: 30000});
        await page.waitForFunction(() => document.querySelector('#diagram svg #tracker'), {timeout: 30000});
        const at = await tracker(page);
        assert.equal(at.frame, frame);
        assert.equal(at.visible, 'visible');
        const want = traceBeat(trace, frame, at.firstBeat, at.beats);
        assert.ok(Math.abs(at.beat - want) < 1e-3, `${address} frame ${frame}: the tracker at beat ${at.beat}, the program at ${want}`);
        assert.deepEqual(page.errors, []);
        await page.close();
    }
}

test('diagram: hidden, its code is not loaded; shown, it loads with the drawing made in its worker', async () => {
    const hidden = await openPage('#531', {diagram: false});
    await hidden.waitForFunction(() => kivoTest.graphics && kivoTest.presented > 20, {timeout: 10000});
    assert.equal(await hidden.$eval('#diagram', e => e.hidden), true);
    for (const file of ['diagram.js', 'kivo-diagram.js', 'kivo-diagram.wasm'])
        assert.ok(!hidden.requested.includes(file), `${file} loaded with the diagram hidden`);
    // switched on: the ladder, then the causal view, then hidden again, which the browser keeps
    await hidden.click('#showdiagram');
    await hidden.waitForFunction(() => document.querySelector('#diagram svg #tracker'), {timeout: 30000});
    assert.ok(hidden.requested.includes('kivo-diagram.wasm'));
    assert.ok(await hidden.$eval('#diagram svg', svg => svg.querySelectorAll('path.throw').length) > 10);
    await hidden.click('#diagram [data-view="causal"]');
    assert.ok(await hidden.$eval('#diagram svg', svg => svg.querySelectorAll('path.arrow').length) > 10);
    assert.equal(await hidden.$eval('#diagram svg', svg => svg.querySelectorAll('path.throw').length), 0);
    assert.equal(await hidden.$eval('#diagram [data-view="causal"]', b => b.getAttribute('aria-pressed')), 'true');
    await hidden.click('#diagram .hide');
    assert.equal(await hidden.$eval('#diagram', e => e.hidden), true);
    assert.equal(await hidden.$eval('#showdiagram', e => e.checked), false);
    assert.equal(await hidden.evaluate(() => localStorage.getItem('kivo-diagram')), '0');
    // the keys stay the animation's: SPACE goes back to the prompt
    await hidden.keyboard.press('Space');
    await hidden.waitForFunction(() => !kivoTest.graphics, {timeout: 10000});
    assert.deepEqual(hidden.errors, []);
    await hidden.close();
});

test('diagram: the tracker is at the beat the program is at, frame for frame (531)', async () => {
    await expectTrackerAtHeldFrames('#531', ['531'], [150, 433, 1200]);
});

test('diagram: the tracker follows the beats of + and . and of the jugglers\' notation', async () => {
    await expectTrackerAtHeldFrames('#5+3S1.', ['5+3S1.'], [240, 611]);
    await expectTrackerAtHeldFrames('?pattern=(4,2x)*&notation=standard', ['(4,2x)*', '--notation', 'standard'], [305]);
});

test('diagram: sped up and slowed down, the tracker is still at the program\'s beat', async () => {
    // + and - change how often a picture is shown and the pauses between frames, not the beats
    await expectTrackerAtHeldFrames('#531', ['531'], [700], [[100, '+'], [101, '+'], [300, '-'], [301, '-'], [302, '-']]);
});

test('diagram: paused, the tracker stands still with the picture', async () => {
    const page = await openPage('#441');
    await page.waitForFunction(() => document.querySelector('#diagram svg #tracker') && kivoTest.presented > 30,
                               {timeout: 30000});
    await page.keyboard.press('F12');
    await page.waitForFunction(() => kivoTest.paused, {timeout: 5000});
    const held = await tracker(page);
    await new Promise(resolve => setTimeout(resolve, 400));
    assert.deepEqual(await tracker(page), held);
    await page.keyboard.press('F12');
    await page.waitForFunction(f => kivoTest.frame > f + 10, {timeout: 5000}, held.frame);
    assert.notEqual((await tracker(page)).beat, held.beat);
    assert.deepEqual(page.errors, []);
    await page.close();
});

test('diagram: beside the animation on a wide screen, under it on a phone, a column of its own on a phone on its side', async () => {
    const layouts = [
        {name: 'ladder-desktop', touch: null, address: '#531', where: 'beside'},
        {name: 'ladder-phone', touch: {width: 390, height: 844}, address: '?pattern=(4,2x)*&notation=standard', where: 'under'},
        {name: 'ladder-phone-landscape', touch: {width: 844, height: 390}, address: '?pattern=[43]14&notation=standard',
         where: 'beside'},
    ];
    for (const layout of layouts) {
        const page = await openPage(layout.address, {touch: layout.touch});
        await page.waitForFunction(() => document.querySelector('#diagram svg #tracker') && kivoTest.presented > 30,
                                   {timeout: 30000});
        const [picture, panel, width] = await page.evaluate(() => [
            document.getElementById('picture').getBoundingClientRect().toJSON(),
            document.getElementById('diagram').getBoundingClientRect().toJSON(),
            document.scrollingElement.scrollWidth]);
        assert.ok(panel.width > 150 && panel.height > 150, `${layout.name}: the panel is ${panel.width} x ${panel.height}`);
        if (layout.where === 'beside') assert.ok(panel.left >= picture.right - 1, `${layout.name}: the panel beside the picture`);
        else assert.ok(panel.top >= picture.bottom - 1, `${layout.name}: the panel under the picture`);
        assert.ok(panel.right <= (layout.touch ? layout.touch.width : 1280) + 1 && width <= (layout.touch ? layout.touch.width : 1280),
                  `${layout.name}: nothing sideways`);
        await shot(page, layout.name);
        assert.deepEqual(page.errors, []);
        await page.close();
    }
});
