// What the browser tests share: the tests' copy of the page served on this
// machine, headless Chromium, the terminal version and kivo-export to hold
// the page against, and the helpers that drive and read the page.
import {before, after} from 'node:test';
import assert from 'node:assert/strict';
import {execFileSync, spawnSync} from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {fileURLToPath} from 'node:url';
import puppeteer from 'puppeteer-core';
import {startServer} from '../../tools/web-server.mjs';
import {decodeGif} from './gif_decode.mjs';

export {startServer, decodeGif};

export const top = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
// the page users load (build-web/) and the tests' copy of it, with the test
// hooks (build-web-test/), which the tests drive
export const userWebDir = path.resolve(process.argv[2] ?? path.join(top, 'build-web'));
export const webDir = userWebDir + '-test';
export const buildDir = path.resolve(process.argv[3] ?? path.join(top, 'build'));
export const kivoBin = path.join(buildDir, 'kivo-bin');
export const kivoExport = path.join(buildDir, 'kivo-export');
export const fontFile = path.join(top, 'data', 'font.dat');

export let server, browser, work;

before(async () => {
    for (const file of [kivoBin, kivoExport, path.join(webDir, 'kivo.js'), path.join(userWebDir, 'kivo.js')]) {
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

// Loads `address` into `page` with `setup` (as openPage's), its errors kept
// in page.errors, once the program is ready.
async function loadPage(page, address, setup) {
    const errors = [];
    page.on('pageerror', error => errors.push(error.message));
    page.errors = errors;
    if (setup) await page.evaluateOnNewDocument(s => { window.kivoTestSetup = s; }, setup);
    await page.goto(server.address + address);
    await page.waitForFunction(() => window.kivoTest && kivoTest.ready, {timeout: 10000});
    return page;
}

// A fresh page at `address` (relative to the page's folder); `setup` asks the
// host for keys at given frames and a held picture before the program starts.
export async function openPage(address = '', setup = null) {
    const page = await browser.newPage();
    // the picture shows at 960 x 720: three screen pixels a picture pixel across, 3.6 down
    await page.setViewport({width: 1280, height: 720});
    return loadPage(page, address, setup);
}

// A fresh page on a touch screen of `viewport` (CSS pixels, touch, no mouse).
export async function openTouch(viewport, address = '', setup = null, userAgent = null) {
    const page = await browser.newPage();
    await page.emulate({viewport: {deviceScaleFactor: 2, isMobile: true, hasTouch: true, ...viewport},
                        userAgent: userAgent ?? 'Mozilla/5.0 (Linux; Android 14; Tablet) AppleWebKit/537.36 Safari/537.36'});
    return loadPage(page, address, setup);
}

// A fresh page as a phone shows it: 390 x 844 CSS pixels, three screen
// pixels each, touch.
export function openPhone(address = '', setup = null) {
    return openTouch({width: 390, height: 844, deviceScaleFactor: 3}, address, setup,
                     'Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 Mobile Safari/537.36');
}

// KIVO_WEB_SHOTS=FOLDER: the tests that show a layout save a screenshot of
// it there, named for what it shows.
export async function shot(page, name) {
    if (process.env.KIVO_WEB_SHOTS) await page.screenshot({path: path.join(process.env.KIVO_WEB_SHOTS, name + '.png')});
}

// What an on-screen keyboard types: text inserted into the focused field,
// with no key events for its characters.
export async function insertText(page, text) {
    const cdp = await page.createCDPSession();
    await cdp.send('Input.insertText', {text});
    await cdp.detach();
}

// The page fits the screen: nothing to scroll sideways.
export async function noSidewaysScroll(page) {
    const [width, inner] = await page.evaluate(() => [document.scrollingElement.scrollWidth, innerWidth]);
    assert.ok(width <= inner, `the page is ${width} px wide on a ${inner} px screen`);
}

// The page's console as 25 rows without trailing blanks.
export async function pageScreen(page) {
    const text = await page.evaluate(() => kivoTest.screen);
    return text.split('\n').map(row => row.replace(/ +$/, ''));
}

// A key of a keyboard layout that has it (puppeteer's own layout has no å).
export async function pressCharacter(page, ch) {
    const cdp = await page.createCDPSession();
    await cdp.send('Input.dispatchKeyEvent', {type: 'keyDown', key: ch, text: ch, unmodifiedText: ch});
    await cdp.send('Input.dispatchKeyEvent', {type: 'keyUp', key: ch});
    await cdp.detach();
}

export async function waitForText(page, text, timeout = 10000) {
    await page.waitForFunction(t => kivoTest.screen.includes(t), {timeout}, text);
}

// --- the terminal version --------------------------------------------------------

// The terminal version's screen after typing `keys` (tmux key names), once
// `until` shows: 25 rows without trailing blanks, and the cursor.
export function terminalScreen(keys, until) {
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
export function exportRun(name, pattern, frames, extra = []) {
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
export async function compareCanvas(page, pngFile) {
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
export async function compareShown(page, pngFile) {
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
export async function checkHeldFrame(address, run, frame, keys = []) {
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


// The keys the running animation was given, [frame, code], as kivo-export's --keys.
export function keyList(keys) {
    const names = {32: 'SPACE', 27: 'ESC', 13: 'ENTER'};
    return keys.map(([frame, code]) => `${frame}:${names[code] ?? String.fromCharCode(code)}`).join(',');
}
