// The web page in headless Chromium, against the terminal version and
// kivo-export: the console's screens, the picture of given frames, the tones,
// the keys, and a start from a link.
//
//   node tests/web/run.mjs BUILD_WEB BUILD    (tools/build.sh web-test runs it)
//
// BUILD_WEB is the page (build-web/), BUILD the desktop build with kivo-bin
// and kivo-export. KIVO_WEB_SCREENSHOT=FILE saves the page during 531 there.
import {test, before, after} from 'node:test';
import assert from 'node:assert/strict';
import {execFileSync, spawnSync} from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import {fileURLToPath} from 'node:url';
import puppeteer from 'puppeteer-core';
import {startServer} from '../../tools/web-server.mjs';
import {decodeGif} from './gif_decode.mjs';

const top = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const webDir = path.resolve(process.argv[2] ?? path.join(top, 'build-web'));
const buildDir = path.resolve(process.argv[3] ?? path.join(top, 'build'));
const kivoBin = path.join(buildDir, 'kivo-bin');
const kivoExport = path.join(buildDir, 'kivo-export');
const fontFile = path.join(top, 'data', 'font.dat');

let server, browser, work;

before(async () => {
    for (const file of [kivoBin, kivoExport, path.join(webDir, 'kivo.js')]) {
        assert.ok(fs.existsSync(file), `${file} is missing: build it first (tools/build.sh web-test)`);
    }
    work = fs.mkdtempSync(path.join(os.tmpdir(), 'kivo-web-test-'));
    server = await startServer(webDir);
    const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
                  '--disable-background-networking', '--disable-component-update', '--disable-sync',
                  '--autoplay-policy=no-user-gesture-required', '--mute-audio'];
    if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
    browser = await puppeteer.launch({
        executablePath: '/usr/bin/chromium',
        userDataDir: path.join(work, 'chromium'),
        headless: true,
        args,
    });
});

after(async () => {
    if (browser) await browser.close();
    if (server) await server.close();
    if (work) fs.rmSync(work, {recursive: true, force: true});
});

// --- the page ------------------------------------------------------------------

// A fresh page at `address` (relative to the page's folder); `setup` asks the
// host for keys at given frames and a held picture before the program starts.
async function openPage(address = '', setup = null) {
    const page = await browser.newPage();
    // the picture shows at 960 x 720: three screen pixels a picture pixel across, 3.6 down
    await page.setViewport({width: 1280, height: 720});
    const errors = [];
    page.on('pageerror', error => errors.push(error.message));
    page.errors = errors;
    if (setup) await page.evaluateOnNewDocument(s => { window.kivoTestSetup = s; }, setup);
    await page.goto(server.address + address);
    await page.waitForFunction(() => window.kivoTest && kivoTest.ready, {timeout: 10000});
    return page;
}

// A fresh page as a phone shows it: 390 x 844 CSS pixels, three screen
// pixels each, touch.
async function openPhone(address = '', setup = null) {
    const page = await browser.newPage();
    await page.emulate({viewport: {width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true},
                        userAgent: 'Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 Mobile Safari/537.36'});
    const errors = [];
    page.on('pageerror', error => errors.push(error.message));
    page.errors = errors;
    if (setup) await page.evaluateOnNewDocument(s => { window.kivoTestSetup = s; }, setup);
    await page.goto(server.address + address);
    await page.waitForFunction(() => window.kivoTest && kivoTest.ready, {timeout: 10000});
    return page;
}

// What an on-screen keyboard types: text inserted into the focused field,
// with no key events for its characters.
async function insertText(page, text) {
    const cdp = await page.createCDPSession();
    await cdp.send('Input.insertText', {text});
    await cdp.detach();
}

// The page fits the screen: nothing to scroll sideways.
async function noSidewaysScroll(page) {
    const [width, inner] = await page.evaluate(() => [document.scrollingElement.scrollWidth, innerWidth]);
    assert.ok(width <= inner, `the page is ${width} px wide on a ${inner} px screen`);
}

// The page's console as 25 rows without trailing blanks.
async function pageScreen(page) {
    const text = await page.evaluate(() => kivoTest.screen);
    return text.split('\n').map(row => row.replace(/ +$/, ''));
}

// A key of a keyboard layout that has it (puppeteer's own layout has no å).
async function pressCharacter(page, ch) {
    const cdp = await page.createCDPSession();
    await cdp.send('Input.dispatchKeyEvent', {type: 'keyDown', key: ch, text: ch, unmodifiedText: ch});
    await cdp.send('Input.dispatchKeyEvent', {type: 'keyUp', key: ch});
    await cdp.detach();
}

async function waitForText(page, text, timeout = 10000) {
    await page.waitForFunction(t => kivoTest.screen.includes(t), {timeout}, text);
}

// --- the terminal version --------------------------------------------------------

// The terminal version's screen after typing `keys` (tmux key names), once
// `until` shows: 25 rows without trailing blanks, and the cursor.
function terminalScreen(keys, until) {
    const socket = `kivo-web-test-${process.pid}`;
    const tmux = (...args) => execFileSync('tmux', ['-u', '-L', socket, '-f', '/dev/null', ...args],
                                            {encoding: 'utf8', env: {...process.env, LC_ALL: 'C.UTF-8'}});
    const folder = path.join(work, 'terminal');
    fs.mkdirSync(folder, {recursive: true});
    fs.copyFileSync(fontFile, path.join(folder, 'font.dat'));
    try {
        // no display: the dialogs are the terminal's own either way; the
        // prompt's history stays in the work folder
        tmux('new-session', '-d', '-s', 'kivo', '-x', '80', '-y', '25', '-c', folder,
             `env -u DISPLAY -u WAYLAND_DISPLAY TERM=xterm-256color XDG_STATE_HOME=${folder}/state ${kivoBin}`);
        const capture = () => tmux('capture-pane', '-p', '-t', 'kivo');
        const waitFor = text => {
            for (let i = 0; i < 200; i++) {
                if (capture().includes(text)) return;
                spawnSync('sleep', ['0.05']);
            }
            throw new Error(`the terminal never showed "${text}":\n${capture()}`);
        };
        waitFor('KIVO-Siteswap :');
        for (const key of keys) {
            tmux('send-keys', '-t', 'kivo', ...(key.literal ? ['-l', key.literal] : [key]));
            spawnSync('sleep', ['0.05']);
        }
        waitFor(until);
        spawnSync('sleep', ['0.2']);
        const rows = capture().replace(/\n$/, '').split('\n').map(row => row.replace(/ +$/, ''));
        while (rows.length < 25) rows.push('');
        const cursor = tmux('display-message', '-p', '-t', 'kivo', '#{cursor_y},#{cursor_x}').trim().split(',').map(Number);
        return {rows, cursor};
    } finally {
        spawnSync('tmux', ['-L', socket, 'kill-server']);
    }
}

// --- kivo-export -------------------------------------------------------------------

// kivo-export's pictures and tones for `pattern` over `frames` frames.
function exportRun(name, pattern, frames, extra = []) {
    const folder = path.join(work, name);
    fs.mkdirSync(folder, {recursive: true});
    execFileSync(kivoExport, [pattern, '--frames', String(frames), '--png-dir', folder,
                              '--trace', path.join(folder, 'trace.csv'), '--font', fontFile, ...extra]);
    const pictures = fs.readdirSync(folder).filter(f => /^frame-\d+\.png$/.test(f))
        .map(f => Number(f.match(/\d+/)[0])).sort((a, b) => a - b);
    const tones = fs.readFileSync(path.join(folder, 'trace.csv'), 'utf8').split('\n')
        .filter(row => row.startsWith('tone,')).map(row => row.split(',').slice(1, 3).map(Number));
    return {folder, pictures, tones, png: frame => path.join(folder, `frame-${String(frame).padStart(6, '0')}.png`)};
}

// The canvas's pixels now, and the PNG's pixels, decoded by the same browser;
// the number of pixels that differ and the first of them.
async function compareCanvas(page, pngFile) {
    const png = fs.readFileSync(pngFile).toString('base64');
    return page.evaluate(async data => {
        const canvas = document.getElementById('picture');
        const shown = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
        const bytes = Uint8Array.from(atob(data), c => c.charCodeAt(0));
        const bitmap = await createImageBitmap(new Blob([bytes], {type: 'image/png'}),
                                               {colorSpaceConversion: 'none', premultiplyAlpha: 'none'});
        const reference = new OffscreenCanvas(bitmap.width, bitmap.height).getContext('2d');
        reference.drawImage(bitmap, 0, 0);
        const want = reference.getImageData(0, 0, bitmap.width, bitmap.height).data;
        let differ = 0, first = -1;
        for (let i = 0; i < want.length; i += 4) {
            if (shown[i] !== want[i] || shown[i + 1] !== want[i + 1] || shown[i + 2] !== want[i + 2]) {
                if (first < 0) first = i / 4;
                differ++;
            }
        }
        return {size: [canvas.width, canvas.height, bitmap.width, bitmap.height], differ, first};
    }, png);
}

// The canvas as shown, scaled on the screen (a screenshot of the page), and
// the PNG scaled to the same size with square-edged pixels: each screen pixel
// shows the picture's pixel under its centre. The number that differ.
async function compareShown(page, pngFile) {
    const box = await page.$eval('#picture', e => { const r = e.getBoundingClientRect(); return [r.x, r.y, r.width, r.height]; });
    const clip = {x: Math.ceil(box[0]), y: Math.ceil(box[1]), width: Math.floor(box[2]), height: Math.floor(box[3])};
    const shot = (await page.screenshot({clip, encoding: 'base64'}));
    const png = fs.readFileSync(pngFile).toString('base64');
    return page.evaluate(async (shotData, pngData, box, clip) => {
        // the screenshot has the screen's pixels, devicePixelRatio of them a CSS pixel across
        const ratio = window.devicePixelRatio;
        const decode = async data => {
            const bytes = Uint8Array.from(atob(data), c => c.charCodeAt(0));
            const bitmap = await createImageBitmap(new Blob([bytes], {type: 'image/png'}),
                                                   {colorSpaceConversion: 'none', premultiplyAlpha: 'none'});
            const context = new OffscreenCanvas(bitmap.width, bitmap.height).getContext('2d');
            context.drawImage(bitmap, 0, 0);
            return context.getImageData(0, 0, bitmap.width, bitmap.height);
        };
        const shown = await decode(shotData), want = await decode(pngData);
        let differ = 0, first = null;
        for (let y = 0; y < shown.height; y++) {
            for (let x = 0; x < shown.width; x++) {
                const sx = Math.floor((clip.x + (x + 0.5) / ratio - box[0]) * want.width / box[2]);
                const sy = Math.floor((clip.y + (y + 0.5) / ratio - box[1]) * want.height / box[3]);
                const i = (y * shown.width + x) * 4, j = (sy * want.width + sx) * 4;
                if (shown.data[i] !== want.data[j] || shown.data[i + 1] !== want.data[j + 1] || shown.data[i + 2] !== want.data[j + 2]) {
                    if (!first) first = [x, y];
                    differ++;
                }
            }
        }
        return {size: [shown.width, shown.height], differ, first};
    }, shot, png, box, clip);
}

// Opens `address`, holds the picture at `frame` and checks it and the tones
// so far against the export.
async function checkHeldFrame(address, run, frame, keys = []) {
    const page = await openPage(address, {holdAt: frame, keys});
    await page.waitForFunction(() => kivoTest.held, {timeout: 30000});
    assert.equal(await page.evaluate(() => kivoTest.frame), frame, 'the held picture is the frame asked for');
    const result = await compareCanvas(page, run.png(frame));
    assert.deepEqual(result.size, [320, 200, 320, 200]);
    assert.equal(result.differ, 0, `${result.differ} pixels differ, the first at (${result.first % 320}, ${Math.floor(result.first / 320)})`);
    // and as the page shows it, scaled to the 4:3 screen
    const shown = await compareShown(page, run.png(frame));
    assert.deepEqual(shown.size, [960, 720]);
    assert.equal(shown.differ, 0, `${shown.differ} screen pixels differ, the first at ${shown.first}`);
    const tones = (await page.evaluate(() => kivoTest.tones)).filter(([f]) => f <= frame);
    const want = run.tones.filter(([f]) => f <= frame);
    assert.ok(want.length > 0, 'the export sounded tones');
    assert.deepEqual(tones, want, 'the tones (frame, Hz) are the export\'s');
    assert.deepEqual(page.errors, []);
    return page;
}

// --- the tests ---------------------------------------------------------------------

test('the page is its program, its GIF maker, the font and what makes it installable, nothing else', () => {
    assert.deepEqual(fs.readdirSync(webDir).sort(), ['font.dat', 'icon.svg', 'index.html', 'kivo-gif.js', 'kivo-gif.wasm',
                                                     'kivo.js', 'kivo.wasm', 'manifest.webmanifest', 'sw.js']);
    assert.deepEqual(fs.readFileSync(path.join(webDir, 'font.dat')), fs.readFileSync(fontFile));
});

test('console: the help screen and the 531 dialog screen are the terminal version\'s', async () => {
    const page = await openPage();
    await waitForText(page, 'KIVO-Siteswap :');
    const help = terminalScreen([], 'KIVO-Siteswap :');
    assert.deepEqual(await pageScreen(page), help.rows);
    assert.deepEqual(await page.evaluate(() => kivoTest.cursor), help.cursor);

    await page.keyboard.type('531');
    for (let i = 0; i < 3; i++) await page.keyboard.press('Enter');
    await waitForText(page, 'Press any key to display the pattern...');
    const dialogs = terminalScreen([{literal: '531'}, 'Enter', 'Enter', 'Enter'], 'Press any key to display the pattern...');
    assert.deepEqual(await pageScreen(page), dialogs.rows);
    assert.deepEqual(await page.evaluate(() => kivoTest.cursor), dialogs.cursor);
    assert.equal(await page.evaluate(() => kivoTest.graphics), false);
    // typed characters outside ASCII, and Backspace
    await page.close();
});

test('console: the line editor echoes CP437 letters and takes them back with Backspace', async () => {
    const page = await openPage();
    await waitForText(page, 'KIVO-Siteswap :');
    await page.keyboard.type('3');
    for (const ch of ['å', '€']) await pressCharacter(page, ch);
    await page.keyboard.type('4');
    await page.waitForFunction(() => kivoTest.screen.includes('KIVO-Siteswap : 3å4'));
    await page.keyboard.press('Backspace');
    await page.keyboard.press('Backspace');
    await page.waitForFunction(() => /KIVO-Siteswap : 3 *\n/.test(kivoTest.screen));
    assert.deepEqual(await page.evaluate(() => kivoTest.cursor), [16, 17]);
    await page.close();
});

test('a link answers only its own questions: a refused ball count is asked again, as in the terminal', async () => {
    const page = await openPage('?pattern=531&balls=99&left=1');
    await page.waitForFunction(() => (kivoTest.screen.match(/Number of balls/g) || []).length === 2, {timeout: 10000});
    const want = terminalScreen([{literal: '531'}, 'Enter', {literal: '99'}, 'Enter'], 'Number of balls (3) : 99');
    // the terminal's second question is there once its text is
    assert.deepEqual(await pageScreen(page), want.rows);
    assert.equal(await page.evaluate(() => kivoTest.graphics), false);
    // the user goes on from there
    await page.keyboard.press('Enter');
    await waitForText(page, 'Balls in left hand (2) :');
    await page.close();
});

test('a link whose answers bring the warning waits at the key wait, so that it is read', async () => {
    const page = await openPage('?pattern=531&balls=4');
    await waitForText(page, 'Press any key to display the pattern...');
    const want = terminalScreen([{literal: '531'}, 'Enter', {literal: '4'}, 'Enter', 'Enter'],
                                'Press any key to display the pattern...');
    assert.deepEqual(await pageScreen(page), want.rows);
    assert.ok(want.rows.some(row => row.includes('does not look right')));
    assert.equal(await page.evaluate(() => kivoTest.graphics), false);
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => kivoTest.graphics, {timeout: 10000});
    await page.close();
});

test('a refused pattern in a link shows the program\'s message and waits for a key', async () => {
    const page = await openPage('#53x');
    await waitForText(page, 'Press any key to enter a new pattern...');
    const want = terminalScreen([{literal: '53x'}, 'Enter'], 'Press any key to enter a new pattern...');
    assert.deepEqual(await pageScreen(page), want.rows);
    await page.keyboard.press('x');
    await page.waitForFunction(() => /KIVO-Siteswap : *$/m.test(kivoTest.screen) && !kivoTest.screen.includes('53x'));
    await page.close();
});

test('a key without a character at the key wait types nothing into the next prompt', async () => {
    const page = await openPage('#53x');
    await waitForText(page, 'Press any key to enter a new pattern...');
    await page.keyboard.press('ArrowRight');
    await page.waitForFunction(() => /KIVO-Siteswap : *$/m.test(kivoTest.screen) && !kivoTest.screen.includes('53x'));
    await page.keyboard.press('Enter');
    await waitForText(page, "Thank's for using KIVO.");
    assert.ok(!/KIVO-Siteswap : M/.test(await page.evaluate(() => kivoTest.screen)));
    await page.close();
});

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

test('keys: SPACE returns to a new prompt, ESC gives the farewell, a key starts again', async () => {
    const page = await openPage('#531');
    await page.waitForFunction(() => kivoTest.graphics && kivoTest.presented > 10, {timeout: 10000});
    await page.keyboard.press('Space');
    await page.waitForFunction(() => !kivoTest.graphics && /KIVO-Siteswap : *$/m.test(kivoTest.screen));
    const prompt = await pageScreen(page);
    assert.equal(prompt[0], 'KIVO v1.0');
    assert.equal(prompt[16], 'KIVO-Siteswap :');

    await page.keyboard.type('3');
    for (let i = 0; i < 4; i++) await page.keyboard.press('Enter');
    await page.waitForFunction(() => kivoTest.graphics && kivoTest.presented > 10, {timeout: 10000});
    await page.keyboard.press('Escape');
    await page.waitForFunction(() => !kivoTest.graphics && kivoTest.screen.includes('Good luck...'));
    assert.deepEqual((await pageScreen(page)).slice(0, 7),
                     ['KIVO v1.0', '', 'Thank\'s for using KIVO.', 'Hope you found some nice patterns!', '', 'Good luck...', '']);
    await page.keyboard.press('a');
    await page.waitForFunction(() => kivoTest.screen.includes('KIVO-Siteswap :') && !kivoTest.screen.includes('Good luck'));
    assert.deepEqual(page.errors, []);
    await page.close();
});

test('keys: the program\'s keys do not scroll the page or reach the browser; its own shortcuts stay', async () => {
    const page = await openPage();
    await waitForText(page, 'KIVO-Siteswap :');
    await page.evaluate(() => {
        window.prevented = {};
        window.addEventListener('keydown', e => { window.prevented[e.key] = e.defaultPrevented; });
    });
    for (const key of ['Space', 'ArrowDown', 'PageDown', 'End', 'Backspace', 'Tab', 'F1', 'F5', 'Escape', 'a']) {
        await page.keyboard.press(key);
    }
    const prevented = await page.evaluate(() => window.prevented);
    for (const key of [' ', 'ArrowDown', 'PageDown', 'End', 'Backspace', 'Tab', 'F1', 'F5', 'Escape', 'a']) {
        assert.equal(prevented[key], true, `${key} stays the program's`);
    }
    await page.keyboard.down('Control');
    await page.keyboard.press('KeyL');
    await page.keyboard.up('Control');
    assert.equal(await page.evaluate(() => window.prevented.l), false, 'Ctrl-L is the browser\'s');
    await page.keyboard.press('F12');
    assert.equal(await page.evaluate(() => window.prevented.F12), false, 'F12 at the prompt is the browser\'s');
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

test('the pattern prompt edits its line and recalls earlier patterns, also after a reload', async () => {
    let page = await openPage();
    await waitForText(page, 'KIVO-Siteswap :');
    await page.keyboard.type('441');
    for (let i = 0; i < 4; i++) await page.keyboard.press('Enter');
    await page.waitForFunction(() => kivoTest.graphics, {timeout: 10000});
    await page.keyboard.press('Space');
    await page.waitForFunction(() => !kivoTest.graphics && /KIVO-Siteswap : *$/m.test(kivoTest.screen));
    await page.keyboard.press('ArrowUp');
    await page.waitForFunction(() => kivoTest.screen.split('\n')[16].trimEnd() === 'KIVO-Siteswap : 441');
    await page.keyboard.press('ArrowLeft');
    await page.keyboard.press('ArrowLeft');
    await page.keyboard.type('3');
    await page.waitForFunction(() => kivoTest.screen.split('\n')[16].trimEnd() === 'KIVO-Siteswap : 4341');
    assert.deepEqual(await page.evaluate(() => kivoTest.cursor), [16, 18], 'the cursor after the inserted 3');
    await page.keyboard.press('Delete');
    await page.keyboard.press('Home');
    await page.keyboard.press('Delete');
    await page.waitForFunction(() => kivoTest.screen.split('\n')[16].trimEnd() === 'KIVO-Siteswap : 31');
    assert.deepEqual(await page.evaluate(() => kivoTest.cursor), [16, 16]);
    // a line across the row's end: inserting at its start moves the rest on
    await page.keyboard.press('End');
    await page.keyboard.type('3'.repeat(68));
    await page.keyboard.press('Home');
    await page.keyboard.type('5');
    const rows = (await pageScreen(page)).slice(16, 18);
    assert.deepEqual(rows, ['KIVO-Siteswap : 531' + '3'.repeat(61), '3'.repeat(7)]);
    assert.deepEqual(await page.evaluate(() => kivoTest.cursor), [16, 17]);
    await page.keyboard.press('Backspace');
    await page.keyboard.press('End');
    for (let i = 0; i < 68; i++) await page.keyboard.press('Backspace');
    await page.waitForFunction(() => kivoTest.screen.split('\n')[16].trimEnd() === 'KIVO-Siteswap : 31');
    assert.equal((await pageScreen(page))[17], '');
    await page.keyboard.press('Enter');
    await waitForText(page, 'Number of balls (2) :');
    await page.close();

    page = await openPage();
    await waitForText(page, 'KIVO-Siteswap :');
    await page.keyboard.press('ArrowUp');
    await page.waitForFunction(() => kivoTest.screen.split('\n')[16].trimEnd() === 'KIVO-Siteswap : 31');
    await page.keyboard.press('ArrowUp');
    await page.waitForFunction(() => kivoTest.screen.split('\n')[16].trimEnd() === 'KIVO-Siteswap : 441');
    await page.keyboard.press('ArrowDown');
    await page.keyboard.press('ArrowDown');
    await page.waitForFunction(() => /KIVO-Siteswap : *\n/.test(kivoTest.screen));
    assert.deepEqual(page.errors, []);
    await page.close();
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

test('a new link in the same tab (only the part after # changed) starts from it', async () => {
    const page = await openPage('#531');
    await page.waitForFunction(() => kivoTest.graphics && kivoTest.presented > 10, {timeout: 10000});
    // the address bar edited, or a link to #53x followed, in the same tab
    await Promise.all([page.waitForNavigation({timeout: 10000}), page.evaluate(() => { location.hash = '#53x'; })]);
    await page.waitForFunction(() => window.kivoTest && kivoTest.ready, {timeout: 10000});
    await waitForText(page, 'Press any key to enter a new pattern...');
    assert.equal(await page.evaluate(() => kivoTest.graphics), false);
    assert.ok((await pageScreen(page)).includes('KIVO-Siteswap : 53x'));
    assert.deepEqual(page.errors, []);
    await page.close();
});

test('history: patterns typed in two tabs of the page are both kept', async () => {
    const first = await openPage();
    const second = await openPage();
    for (const page of [first, second]) await waitForText(page, 'KIVO-Siteswap :');
    // both opened their history before either added to it
    for (const [page, pattern] of [[first, '633'], [second, '72']]) {
        await page.keyboard.type(pattern);
        await page.keyboard.press('Enter');
        await waitForText(page, 'Number of balls (');
    }
    const third = await openPage();
    await waitForText(third, 'KIVO-Siteswap :');
    const recalled = [];
    for (let i = 0; i < 2; i++) {
        await third.keyboard.press('ArrowUp');
        await third.waitForFunction(n => {
            const row = kivoTest.screen.split('\n')[16].trimEnd();
            return /KIVO-Siteswap : \S/.test(row) && row !== n;
        }, {timeout: 5000}, i ? recalled[0] : '');
        recalled.push((await pageScreen(third))[16]);
    }
    assert.deepEqual(recalled, ['KIVO-Siteswap : 72', 'KIVO-Siteswap : 633']);
    for (const page of [first, second, third]) await page.close();
});

test('history: a stored history longer than the page reads is read to its newest entries', async () => {
    // 66,000 short lines (more entries than the page has room for, read
    // whole), and 40,000 of seven bytes (more than the 256 KB it reads)
    const cases = [
        {lines: Array.from({length: 66000}, (_, i) => String(i % 1000)), newest: ['999', '998']},
        {lines: Array.from({length: 40000}, (_, i) => String(1000000 + i)), newest: ['1039999', '1039998']},
    ];
    for (const c of cases) {
        const setter = await openPage();
        await setter.evaluate(text => localStorage.setItem('kivo-history', text), c.lines.join('\n'));
        await setter.close();
        const page = await openPage();
        await waitForText(page, 'KIVO-Siteswap :');
        const recalled = [];
        for (let i = 0; i < 2; i++) {
            await page.keyboard.press('ArrowUp');
            await page.waitForFunction(n => {
                const row = kivoTest.screen.split('\n')[16].trimEnd();
                return /KIVO-Siteswap : \S/.test(row) && row !== n;
            }, {timeout: 5000}, i ? recalled[0] : '');
            recalled.push((await pageScreen(page))[16]);
        }
        assert.deepEqual(recalled, c.newest.map(p => 'KIVO-Siteswap : ' + p));
        // a new pattern goes on the newest 499
        await page.keyboard.press('ArrowDown');
        await page.keyboard.press('ArrowDown');
        await page.keyboard.type('x');
        await page.keyboard.press('Enter');
        await page.waitForFunction(() => kivoTest.failed || (localStorage.getItem('kivo-history') || '').endsWith('\nx\n'),
                                   {timeout: 5000});
        assert.equal(await page.evaluate(() => kivoTest.failed), false);
        const kept = (await page.evaluate(() => localStorage.getItem('kivo-history'))).split('\n');
        assert.equal(kept.length, 501);  // 500 lines, and nothing after the last line end
        assert.deepEqual([kept[0], ...kept.slice(-3)], [c.lines.at(-499), c.lines.at(-1), 'x', '']);
        assert.deepEqual(page.errors, []);
        await page.close();
    }
    const cleaner = await openPage();
    await cleaner.evaluate(() => localStorage.removeItem('kivo-history'));
    await cleaner.close();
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

test('history: a link\'s pattern is recalled at the prompt as a typed one is', async () => {
    const page = await openPage('#5551');
    await page.waitForFunction(() => kivoTest.graphics && kivoTest.presented > 5, {timeout: 10000});
    await page.keyboard.press('Space');
    await page.waitForFunction(() => !kivoTest.graphics && /KIVO-Siteswap : *$/m.test(kivoTest.screen));
    await page.keyboard.press('ArrowUp');
    await page.waitForFunction(() => kivoTest.screen.split('\n')[16].trimEnd() === 'KIVO-Siteswap : 5551', {timeout: 5000});
    await page.close();
});

test('the local server started on a folder that is not there, or on a file, says so in one line', () => {
    const server = path.join(top, 'tools', 'web-server.mjs');
    for (const [folder, message] of [[path.join(work, 'not-there'), 'was not found'], [fontFile, 'is no folder']]) {
        const run = spawnSync('node', [server, folder, '0'], {encoding: 'utf8', timeout: 10000});
        assert.equal(run.status, 1, folder);
        assert.equal(run.stdout, '');
        assert.equal(run.stderr, `web-server: ${folder} ${message}\n`);
    }
});

test('full screen where the browser has none (a phone\'s): F and the button do nothing, the keys go on', async () => {
    const page = await browser.newPage();
    const errors = [];
    page.on('pageerror', error => errors.push(error.message));
    await page.evaluateOnNewDocument(() => {
        delete Element.prototype.requestFullscreen;
        delete Document.prototype.exitFullscreen;
    });
    await page.goto(server.address + '#531');
    await page.waitForFunction(() => window.kivoTest && kivoTest.graphics && kivoTest.presented > 5, {timeout: 10000});
    await page.keyboard.press('f');
    await page.click('#fullscreen');
    await page.keyboard.down('Alt');
    await page.keyboard.press('Enter');
    await page.keyboard.up('Alt');
    await page.keyboard.press('Space');
    await page.waitForFunction(() => !kivoTest.graphics && /KIVO-Siteswap : *$/m.test(kivoTest.screen));
    assert.deepEqual(errors, []);
    await page.close();
});

test('a long link answers as a short one: a long query before the pattern, a pattern of many escapes', async () => {
    let page = await openPage(`?ref=${'x'.repeat(1100)}&pattern=531&balls=3&left=2`);
    await page.waitForFunction(() => kivoTest.graphics && kivoTest.presented > 5, {timeout: 10000});
    await page.close();
    // 200 escaped block characters: the prompt takes the first of them, and no
    // escape cut in two is ever typed as its text
    page = await openPage('#' + '%E2%96%88'.repeat(200));
    await waitForText(page, 'Press any key to enter a new pattern...');
    const screen = await page.evaluate(() => kivoTest.screen);
    assert.ok(!screen.includes('%'), 'no escape shown as text');
    const prompt = (await pageScreen(page)).find(row => row.startsWith('KIVO-Siteswap : '));
    assert.match(prompt, /^KIVO-Siteswap : █+$/);
    await page.close();
});

test('the local server serves only regular files: a FIFO is "not found" and blocks nothing', async () => {
    const folder = path.join(work, 'fifo-site');
    fs.mkdirSync(folder, {recursive: true});
    fs.copyFileSync(path.join(webDir, 'index.html'), path.join(folder, 'index.html'));
    execFileSync('mkfifo', [path.join(folder, 'pipe.js')]);
    fs.mkdirSync(path.join(folder, 'sub'));
    const site = await startServer(folder);
    const get = name => new Promise(resolve => {
        const request = http.get(site.address + name, response => {
            response.resume();
            response.on('end', () => resolve(response.statusCode));
        });
        request.setTimeout(3000, () => { request.destroy(); resolve('timed out'); });
        request.on('error', () => resolve('failed'));
    });
    try {
        // more requests for the FIFO than Node has file threads
        const pipes = await Promise.all(Array.from({length: 6}, () => get('pipe.js')));
        assert.deepEqual(pipes, Array(6).fill(404));
        assert.equal(await get('sub'), 404);
        assert.equal(await get('index.html'), 200);
    } finally {
        await site.close();
    }
});

test('the local server takes a port only in decimal digits, 0 to 65535', () => {
    const server = path.join(top, 'tools', 'web-server.mjs');
    for (const port of ['0x50', '', '1e3', ' 80', '5s', '1.5', '-1', '65536']) {
        const run = spawnSync('node', [server, webDir, port], {encoding: 'utf8', timeout: 10000});
        assert.equal(run.status, 2, `port ${JSON.stringify(port)}`);
        assert.equal(run.stderr, 'usage: node tools/web-server.mjs FOLDER [PORT]\n');
    }
});

test('the jugglers\' notation: the link\'s notation=standard plays the box as kivo-export does, the switch puts it into the link', async () => {
    const run = exportRun('box', '(4,2x)*', 300, ['--notation', 'standard']);
    const frame = run.pictures.filter(f => f <= 300).pop();
    const page = await checkHeldFrame('?notation=standard#(4,2x)*', run, frame);
    assert.equal(await page.$eval('#notation', e => e.checked), true);
    await page.close();
    const plain = await openPage('#531');
    assert.equal(await plain.$eval('#notation', e => e.checked), false);
    await Promise.all([plain.waitForNavigation(), plain.click('#notation')]);
    const address = new URL(plain.url());
    assert.equal(address.searchParams.get('notation'), 'standard');
    assert.equal(address.hash, '#531');
    await plain.waitForFunction(() => window.kivoTest && kivoTest.ready, {timeout: 10000});
    assert.equal(await plain.$eval('#notation', e => e.checked), true);
    await plain.close();
});

// The keys the running animation was given, [frame, code], as kivo-export's --keys.
function keyList(keys) {
    const names = {32: 'SPACE', 27: 'ESC', 13: 'ENTER'};
    return keys.map(([frame, code]) => `${frame}:${names[code] ?? String.fromCharCode(code)}`).join(',');
}

test('phone: typed in the text field and answered by touch, 441 animates; every touch key is the key it names', async () => {
    const page = await openPhone();
    await waitForText(page, 'KIVO-Siteswap :');
    // the text screen readable, the text field there, nothing sideways
    const text = await page.$eval('#text', e => parseFloat(getComputedStyle(e).fontSize));
    assert.ok(text >= 12, `characters of ${text} px`);
    await noSidewaysScroll(page);
    if (work) await page.screenshot({path: path.join(work, 'phone-prompt.png')});
    await page.tap('#type');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'type', 'the field has the focus (the keyboard opens)');
    await insertText(page, '441');
    await page.waitForFunction(() => kivoTest.screen.split('\n')[16].trimEnd() === 'KIVO-Siteswap : 441');
    // the Enter of the keyboard, and the field's own button
    await page.keyboard.press('Enter');
    await waitForText(page, 'Number of balls (3) :');
    await insertText(page, '3');
    await page.tap('#typing button');
    await waitForText(page, 'Balls in left hand (2) :');
    // Backspace of an on-screen keyboard takes back what it typed
    await insertText(page, '9');
    await waitForText(page, 'Balls in left hand (2) : 9');
    await page.keyboard.press('Backspace');
    await page.waitForFunction(() => /Balls in left hand \(2\) : *\n/.test(kivoTest.screen));
    await page.tap('#typing button');
    await waitForText(page, 'Press any key to display the pattern...');
    await page.tap('#typing button');
    await page.waitForFunction(() => kivoTest.graphics && kivoTest.presented > 20, {timeout: 10000});

    // the animation's keys, each at least 44 px, all on the screen
    const buttons = await page.$$eval('#touch button', list => list.map(b => {
        const r = b.getBoundingClientRect();
        return {key: b.dataset.key, width: r.width, height: r.height, right: r.right, bottom: r.bottom};
    }));
    assert.deepEqual(buttons.map(b => b.key).sort(),
                     [' ', '+', '-', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'Escape', 'Pause', 'full', 'l', 'm', 'p', 'q', 's', 'w']);
    for (const b of buttons) {
        assert.ok(b.width >= 44 && b.height >= 44, `${b.key}: ${b.width} x ${b.height}`);
        assert.ok(b.right <= 390 && b.bottom <= 844, `${b.key} is on the screen`);
    }
    const picture = await page.$eval('#picture', e => { const r = e.getBoundingClientRect(); return [r.width, r.height]; });
    assert.ok(picture[0] >= 389 && Math.abs(picture[0] / picture[1] - 4 / 3) < 0.01, `the picture is ${picture}`);
    await noSidewaysScroll(page);
    if (work) await page.screenshot({path: process.env.KIVO_WEB_PHONE_SCREENSHOT || path.join(work, 'phone-441.png')});

    // each key the animation takes, tapped: the program gets the code the key gives
    const tapped = ['s', 'l', 'q', 'w', 'w', '+', '-', 'p', 'm', '1', '2', '3', '4', '5', '6', '7', '8', '9', '3'];
    const before = await page.evaluate(() => kivoTest.keys.length);
    for (const key of tapped) {
        const frame = await page.evaluate(() => kivoTest.frame);
        await page.tap(`#touch button[data-key="${key}"]`);
        await page.waitForFunction(f => kivoTest.frame >= f + 3, {timeout: 5000}, frame);
    }
    const given = (await page.evaluate(() => kivoTest.keys)).slice(before);
    assert.deepEqual(given.map(([, code]) => String.fromCharCode(code)), tapped);
    // pause holds the picture; kivo-export given the same keys at the same frames shows it too
    await page.tap('#touch button[data-key="Pause"]');
    await page.waitForFunction(() => kivoTest.paused, {timeout: 5000});
    const held = await page.evaluate(() => [kivoTest.frame, kivoTest.presented]);
    await new Promise(resolve => setTimeout(resolve, 300));
    assert.deepEqual(await page.evaluate(() => [kivoTest.frame, kivoTest.presented]), held, 'held while paused');
    const run = exportRun('441-touch', '441', held[0], ['--keys', keyList(await page.evaluate(() => kivoTest.keys))]);
    const result = await compareCanvas(page, run.png(held[0]));
    assert.equal(result.differ, 0, `${result.differ} pixels differ from kivo-export's frame ${held[0]} with the same keys`);
    await page.tap('#touch button[data-key="Pause"]');
    await page.waitForFunction(p => !kivoTest.paused && kivoTest.presented > p + 5, {timeout: 5000}, held[1]);
    // full screen where there is one, or nothing where there is none: the animation goes on
    await page.tap('#touch button[data-key="full"]');
    await page.waitForFunction(p => kivoTest.presented > p + 10, {timeout: 5000}, held[1] + 5);
    // Space goes back to the prompt, and the next pattern's Esc to the farewell
    await page.tap('#touch button[data-key=" "]');
    await page.waitForFunction(() => !kivoTest.graphics && /KIVO-Siteswap : *$/m.test(kivoTest.screen));
    await page.tap('#type');
    await insertText(page, '3');
    for (let i = 0; i < 4; i++) await page.tap('#typing button');
    await page.waitForFunction(() => kivoTest.graphics && kivoTest.presented > 5, {timeout: 10000});
    await page.tap('#touch button[data-key="Escape"]');
    await page.waitForFunction(() => !kivoTest.graphics && kivoTest.screen.includes('Good luck...'));
    assert.deepEqual(page.errors, []);
    await page.close();
});

test('phone on its side: the picture as large as fits beside the touch keys, nothing sideways', async () => {
    const page = await openPhone('#531');
    await page.setViewport({width: 844, height: 390, deviceScaleFactor: 3, isMobile: true, hasTouch: true});
    await page.waitForFunction(() => kivoTest.graphics && kivoTest.presented > 10, {timeout: 10000});
    const shape = await page.evaluate(() => {
        const box = id => { const r = document.getElementById(id).getBoundingClientRect(); return [r.left, r.top, r.width, r.height]; };
        return {picture: box('picture'), touch: box('touch')};
    });
    assert.ok(Math.abs(shape.picture[3] - 390) < 1 && Math.abs(shape.picture[2] / shape.picture[3] - 4 / 3) < 0.01, `picture ${shape.picture}`);
    assert.ok(shape.touch[0] >= shape.picture[2] - 1 && shape.touch[3] > 0, `touch keys ${shape.touch} beside the picture`);
    await noSidewaysScroll(page);
    if (work) await page.screenshot({path: path.join(work, 'phone-landscape.png')});
    await page.tap('#touch button[data-key=" "]');
    await page.waitForFunction(() => !kivoTest.graphics && /KIVO-Siteswap : *$/m.test(kivoTest.screen));
    assert.equal(await page.$eval('#typing', e => getComputedStyle(e).display), 'flex', 'the text field at the prompt');
    await noSidewaysScroll(page);
    await page.close();
});

test('share: the address shows the pattern while it animates; the copied link opens the same animation', async () => {
    const context = browser.defaultBrowserContext();
    await context.overridePermissions(server.address.replace(/\/$/, ''), ['clipboard-read', 'clipboard-write', 'clipboard-sanitized-write']);
    const cases = [
        // typed and answered as proposed: the address holds the answers as numbers
        {name: '441', type: ['441', '', ''], link: '?pattern=441&balls=3&left=2'},
        // a ball count that brings the warning: the link waits at the key wait after it, as typing does
        {name: '531 with 4', type: ['531', '4', '1'], link: '?pattern=531&balls=4&left=1', warning: true},
    ];
    for (const c of cases) {
        const frame = 150;
        const first = await openPage('', {holdAt: frame});
        await waitForText(first, 'KIVO-Siteswap :');
        const start = await first.evaluate(() => location.href);
        for (const answer of c.type) {
            await first.keyboard.type(answer);
            await first.keyboard.press('Enter');
        }
        if (c.warning) await waitForText(first, 'does not look right');
        await first.keyboard.press('Enter');
        await first.waitForFunction(() => kivoTest.held, {timeout: 30000});
        assert.equal(await first.evaluate(() => location.search), c.link, c.name);
        await first.click('#copylink');
        await first.waitForFunction(() => document.getElementById('copied').textContent === 'Copied', {timeout: 5000});
        const copied = await first.evaluate(() => navigator.clipboard.readText());
        assert.equal(copied, server.address + c.link);
        const shown = await first.evaluate(() => Array.from(document.getElementById('picture').getContext('2d').getImageData(0, 0, 320, 200).data));
        // back at the prompt the address is the plain page's, replaced in place
        await first.evaluate(() => kivoTest.release());
        await first.keyboard.press('Space');
        await first.waitForFunction(() => !kivoTest.graphics && /KIVO-Siteswap : *$/m.test(kivoTest.screen));
        assert.equal(await first.evaluate(() => location.href), start);
        assert.equal(await first.evaluate(() => history.length), 2, 'one entry for the page (and the blank tab before it)');

        const second = await openPage(copied.slice(server.address.length), {holdAt: frame});
        if (c.warning) {
            await waitForText(second, 'Press any key to display the pattern...');
            assert.equal(await second.evaluate(() => kivoTest.graphics), false, 'the warning waits for a key');
            await second.keyboard.press('x');
        }
        await second.waitForFunction(() => kivoTest.held, {timeout: 30000});
        const again = await second.evaluate(() => Array.from(document.getElementById('picture').getContext('2d').getImageData(0, 0, 320, 200).data));
        assert.ok(again.some((v, i) => i % 4 !== 3 && v !== 0), 'a picture is shown');
        assert.deepEqual(again, shown, `${c.name}: the same held frame`);

        for (const page of [first, second]) {
            assert.deepEqual(page.errors, []);
            await page.close();
        }
    }
});

test('presets: a named pattern from the menu starts as a link with only its pattern', async () => {
    const page = await openPage();
    await waitForText(page, 'KIVO-Siteswap :');
    const options = await page.$$eval('#presets option', list => list.map(o => [o.value, o.textContent]));
    assert.ok(options.some(([value, label]) => value === '441' && label === '441 – Four-four-one'), 'the table\'s names');
    assert.ok(options.slice(1).every(([value]) => /^[0-9]+$/.test(value)));
    await Promise.all([page.waitForNavigation(), page.select('#presets', '52512')]);
    await page.waitForFunction(() => window.kivoTest && kivoTest.graphics && kivoTest.presented > 5, {timeout: 10000});
    assert.equal(await page.evaluate(() => location.search), '?pattern=52512&balls=3&left=2');
    await page.close();
});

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

test('quiet: the cursor blinks by the page\'s timer, with no animation for the compositor', async () => {
    const page = await openPage();
    await waitForText(page, 'KIVO-Siteswap :');
    const seen = await page.evaluate(async () => {
        const states = new Set();
        for (let i = 0; i < 30; i++) {
            states.add(getComputedStyle(document.getElementById('cursor')).visibility);
            await new Promise(resolve => setTimeout(resolve, 50));
        }
        return {states: [...states].sort(), animations: document.getAnimations().length};
    });
    assert.deepEqual(seen, {states: ['hidden', 'visible'], animations: 0});
    await page.close();
});

test('quiet: the cursor comes to rest lit when nothing happens, and a key sets it blinking again', async () => {
    const page = await openPage('', {blinkRestMs: 1200});
    await waitForText(page, 'KIVO-Siteswap :');
    const states = () => page.evaluate(async () => {
        const seen = new Set();
        for (let i = 0; i < 24; i++) {
            seen.add(getComputedStyle(document.getElementById('cursor')).visibility);
            await new Promise(resolve => setTimeout(resolve, 50));
        }
        return [...seen].sort();
    });
    // at rest at the latest two blinks after the rest time: 1.2 s + 2 x 535 ms, and a margin
    await new Promise(resolve => setTimeout(resolve, 3500));
    assert.deepEqual(await states(), ['visible']);
    await page.keyboard.type('5');
    await waitForText(page, 'KIVO-Siteswap : 5');
    assert.deepEqual(await states(), ['hidden', 'visible']);
    await new Promise(resolve => setTimeout(resolve, 2500));
    assert.deepEqual(await states(), ['visible']);
    await page.close();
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
