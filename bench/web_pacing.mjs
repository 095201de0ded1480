// The web page's figures, measured in headless Chromium on this machine:
//   - the size of kivo.wasm + kivo.js;
//   - the time from navigation to the help screen's prompt (median of loads);
//   - pacing: the page's own count of presented pictures a second while it
//     juggles #531 for 10 s, and the intervals' median, 99th percentile and
//     largest, beside the desktop's (bench/pacing, the window under Xvfb);
//   - one frame of work: the whole-frame benchmark as WebAssembly in the page
//     and as a plain program here.
// Reported, never asserted.
//
//   node bench/web_pacing.mjs [BUILD_WEB] [BUILD_WASM] [BUILD] [--seconds N] [--no-desktop]
import {execFileSync, spawnSync} from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {fileURLToPath} from 'node:url';
import {createRequire} from 'node:module';
import {startServer} from '../tools/web-server.mjs';

const top = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const require = createRequire(path.join(top, 'tests', 'web', 'package.json'));
const puppeteer = (await import(require.resolve('puppeteer-core'))).default;

const options = process.argv.slice(2).filter(a => !a.startsWith('--'));
const flag = name => process.argv.includes(name);
const secondsAt = process.argv.indexOf('--seconds');
const seconds = secondsAt > 0 ? Number(process.argv[secondsAt + 1]) : 10;
// the size is the page users load's; the rest is measured on its copy with
// the test hooks beside it (BUILD_WEB-test), which says what the page shows
const userWebDir = path.resolve(options[0] ?? path.join(top, 'build-web'));
const webDir = userWebDir + '-test';
const wasmDir = path.resolve(options[1] ?? path.join(top, 'build-wasm'));
const buildDir = path.resolve(options[2] ?? path.join(top, 'build'));

const percentile = (sorted, p) => sorted.length ? sorted[Math.min(sorted.length - 1, Math.floor(sorted.length * p / 100))] : NaN;
const median = values => percentile([...values].sort((a, b) => a - b), 50);

const work = fs.mkdtempSync(path.join(os.tmpdir(), 'kivo-web-bench-'));
const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
              '--disable-component-update', '--disable-sync', '--mute-audio'];
if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
const browser = await puppeteer.launch({executablePath: '/usr/bin/chromium', userDataDir: path.join(work, 'chromium'),
                                        headless: true, args});
const server = await startServer(webDir);

try {
    // --- size -----------------------------------------------------------------
    const size = name => fs.statSync(path.join(userWebDir, name)).size;
    const wasm = size('kivo.wasm'), js = size('kivo.js');
    console.log(`size: kivo.wasm ${(wasm / 1024).toFixed(1)} KB + kivo.js ${(js / 1024).toFixed(1)} KB = ` +
                `${((wasm + js) / 1024).toFixed(1)} KB uncompressed`);

    // --- time to the help screen ------------------------------------------------
    const startups = [];
    for (let i = 0; i < 7; i++) {
        const page = await browser.newPage();
        await page.setCacheEnabled(false);
        await page.goto(server.address);
        await page.waitForFunction(() => window.kivoTest && kivoTest.promptTime > 0, {timeout: 10000});
        startups.push(await page.evaluate(() => kivoTest.promptTime));
        await page.close();
    }
    startups.sort((a, b) => a - b);
    console.log(`help screen: ${median(startups).toFixed(1)} ms after navigation (median of ${startups.length} loads, ` +
                `${startups[0].toFixed(1)} to ${startups[startups.length - 1].toFixed(1)} ms)`);

    // --- pacing -------------------------------------------------------------------
    const page = await browser.newPage();
    await page.goto(server.address + '#531');
    await page.waitForFunction(() => kivoTest.graphics && kivoTest.presented > 70, {timeout: 10000});
    const from = await page.evaluate(() => performance.now());
    await new Promise(resolve => setTimeout(resolve, seconds * 1000 + 50));
    const times = (await page.evaluate(() => kivoTest.presentTimes)).filter(t => t >= from && t <= from + seconds * 1000);
    await page.close();
    const intervals = times.slice(1).map((t, i) => t - times[i]).sort((a, b) => a - b);
    const span = (times[times.length - 1] - times[0]) / 1000;
    console.log('pacing of #531 over ' + seconds + ' s (presented pictures, the page\'s own count):');
    console.log(`${'display'.padEnd(10)}${'fps'.padStart(9)}${'p50 ms'.padStart(9)}${'p99 ms'.padStart(9)}${'max ms'.padStart(9)}`);
    const row = (name, fps, p50, p99, max) =>
        console.log(`${name.padEnd(10)}${fps.toFixed(3).padStart(9)}${p50.toFixed(3).padStart(9)}${p99.toFixed(3).padStart(9)}${max.toFixed(3).padStart(9)}`);
    row('page', (times.length - 1) / span, percentile(intervals, 50), percentile(intervals, 99), intervals[intervals.length - 1]);
    if (!flag('--no-desktop') && fs.existsSync(path.join(buildDir, 'kivo-bin'))) {
        const desktop = spawnSync('python3', [path.join(top, 'bench', 'pacing'), buildDir, '--seconds', String(seconds),
                                              '--mode', 'window'], {encoding: 'utf8'});
        const line = (desktop.stdout || '').split('\n').find(l => l.startsWith('window'));
        if (line) {
            const [, fps, p50, p99, max] = line.trim().split(/\s+/).map(Number);
            row('window', fps, p50, p99, max);
        } else {
            console.log('window    not measured: ' + (desktop.stdout + desktop.stderr).trim().split('\n').pop());
        }
    }

    // --- one frame of work ----------------------------------------------------------
    const benchJs = path.join(wasmDir, 'bench', 'web', 'kivo-frame-bench-web.js');
    const native = path.join(buildDir, 'bench', 'web', 'kivo-frame-bench-web');
    if (fs.existsSync(benchJs) && fs.existsSync(native)) {
        const folder = path.join(work, 'frame');
        fs.mkdirSync(folder);
        for (const name of ['kivo-frame-bench-web.js', 'kivo-frame-bench-web.wasm']) {
            fs.copyFileSync(path.join(path.dirname(benchJs), name), path.join(folder, name));
        }
        fs.writeFileSync(path.join(folder, 'index.html'),
                         '<!DOCTYPE html><meta charset="utf-8"><script src="kivo-frame-bench-web.js"></script>');
        const benchServer = await startServer(folder);
        const lines = [];
        const benchPage = await browser.newPage();
        let done;
        const finished = new Promise(resolve => { done = resolve; });
        benchPage.on('console', message => {
            lines.push(message.text());
            if (message.text() === 'done') done();
        });
        await benchPage.goto(benchServer.address);
        await Promise.race([finished, new Promise(resolve => setTimeout(resolve, 120000))]);
        await benchPage.close();
        await benchServer.close();
        const parse = text => Object.fromEntries(text.split('\n').filter(l => l.startsWith('frame '))
                                                     .map(l => l.split(' ')).map(([, p, ns]) => [p, Number(ns)]));
        const inPage = parse(lines.join('\n'));
        const here = parse(execFileSync(native, [path.join(top, 'data', 'font.dat')], {encoding: 'utf8'}));
        console.log('one frame of work (the whole-frame benchmark, best of 7 rounds of 20000 frames):');
        console.log(`${'pattern'.padEnd(10)}${'page ns'.padStart(10)}${'native ns'.padStart(11)}${'ratio'.padStart(8)}`);
        for (const pattern of Object.keys(here)) {
            const a = inPage[pattern], b = here[pattern];
            console.log(`${pattern.padEnd(10)}${(a ?? NaN).toFixed(0).padStart(10)}${b.toFixed(0).padStart(11)}` +
                        `${((a ?? NaN) / b).toFixed(2).padStart(8)}`);
        }
    } else {
        console.log('one frame of work: not measured (build the benchmark: tools/build.sh web-bench)');
    }
} finally {
    await browser.close();
    await server.close();
    fs.rmSync(work, {recursive: true, force: true});
}
