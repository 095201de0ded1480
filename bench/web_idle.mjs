// What the page costs when nothing moves, beside an idle floor page in the
// same run: the whole of headless Chromium (every process of the browser:
// the page's renderer, the GPU and the browser itself), its CPU and its
// wake-ups (context switches, from /proc) a second, with
//   - floor: a static page of text, nothing running;
//   - prompt, blinking: KIVO's help screen, its cursor blinking;
//   - prompt, at rest: the same once the cursor has come to rest;
//   - prompt after an animation: at rest once tones have sounded;
//   - paused: #531 held with Pause;
// and the animation's pacing while the page makes a GIF beside it.
// One page open at a time. Reported, never asserted.
//
//   node bench/web_idle.mjs [BUILD_WEB] [--seconds N] [--rounds N] [--threads]
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {fileURLToPath} from 'node:url';
import {createRequire} from 'node:module';
import {startServer} from '../tools/web-server.mjs';

const top = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const require = createRequire(path.join(top, 'tests', 'web', 'package.json'));
const puppeteer = (await import(require.resolve('puppeteer-core'))).default;

const value = (name, fallback) => {
    const at = process.argv.indexOf(name);
    return at > 0 ? Number(process.argv[at + 1]) : fallback;
};
const seconds = value('--seconds', 10), rounds = value('--rounds', 2);
const threadsToo = process.argv.includes('--threads');  // each scene's busiest threads, as it is measured
// measured on the copy of the page with the test hooks beside it (BUILD_WEB-test), which says what it shows
const webDir = path.resolve(process.argv.slice(2).find(a => !a.startsWith('--') && isNaN(Number(a))) ?? path.join(top, 'build-web')) + '-test';
// Every thread of every process under `root`, by process and thread id: its
// time on a CPU so far (nanoseconds, from schedstat) and its context
// switches, its name, and whether its process is a renderer (a page's).
function treeCounts(root) {
    const parents = new Map();
    for (const name of fs.readdirSync('/proc')) {
        if (!/^\d+$/.test(name)) continue;
        try {
            const stat = fs.readFileSync(`/proc/${name}/stat`, 'utf8');
            parents.set(Number(name), Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]));
        } catch {
            // gone meanwhile
        }
    }
    const inTree = pid => { for (let p = pid; p > 1; p = parents.get(p)) if (p === root) return true; return false; };
    const threads = new Map();
    for (const pid of parents.keys()) {
        if (!inTree(pid)) continue;
        try {
            const type = (fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8').match(/--type=([a-z-]+)/) ?? [, 'browser'])[1];
            for (const task of fs.readdirSync(`/proc/${pid}/task`)) {
                const status = fs.readFileSync(`/proc/${pid}/task/${task}/status`, 'utf8');
                let switches = 0;
                for (const m of status.matchAll(/^(?:non)?voluntary_ctxt_switches:\s+(\d+)$/gm)) switches += Number(m[1]);
                const runNs = Number(fs.readFileSync(`/proc/${pid}/task/${task}/schedstat`, 'utf8').split(' ')[0]);
                threads.set(`${pid}/${task}`, {name: `${type} ${status.match(/^Name:\s+(.*)$/m)[1]}`, runNs, switches,
                                                renderer: type === 'renderer'});
            }
        } catch {
            // gone meanwhile
        }
    }
    return threads;
}

// What the threads alive at both samples did between them (a thread that
// ended meanwhile takes its share with it).
function between(before, after) {
    const sum = {runNs: 0, switches: 0, rendererNs: 0, rendererSwitches: 0, byThread: new Map()};
    for (const [id, b] of before) {
        const a = after.get(id);
        if (!a) continue;
        const runNs = a.runNs - b.runNs, switches = a.switches - b.switches;
        sum.runNs += runNs;
        sum.switches += switches;
        if (a.renderer) {
            sum.rendererNs += runNs;
            sum.rendererSwitches += switches;
        }
        if (switches > 0) sum.byThread.set(a.name, (sum.byThread.get(a.name) ?? 0) + switches);
    }
    return sum;
}

const work = fs.mkdtempSync(path.join(os.tmpdir(), 'kivo-web-idle-'));
fs.mkdirSync(path.join(work, 'floor'));
fs.writeFileSync(path.join(work, 'floor', 'index.html'),
                 '<!DOCTYPE html><meta charset="utf-8"><title>idle</title><pre>An idle page: text, nothing running.</pre>');
const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
              '--disable-component-update', '--disable-sync', '--mute-audio', '--autoplay-policy=no-user-gesture-required'];
if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
const browser = await puppeteer.launch({executablePath: '/usr/bin/chromium', userDataDir: path.join(work, 'chromium'),
                                        headless: true, args});
const root = browser.process().pid;
const server = await startServer(webDir);
const floorServer = await startServer(path.join(work, 'floor'));

// Each scene: how to reach it, how long after that it is left alone before
// it is measured (11 s unless it says: a page's first seconds hold the
// browser's own work after a load and, for KIVO, the service worker's
// fetches; the cursor's blinking comes to rest lit 10 s after the last
// change on the screen) and how long it is measured.
const blinkRest = 11000;
const atPrompt = async page => {
    await page.goto(server.address);
    await page.waitForFunction(() => window.kivoTest && kivoTest.screen.includes('KIVO-Siteswap :'));
};
const scenes = {
    floor: {
        async setUp(page) {
            await page.goto(floorServer.address);
        },
    },
    // measured just after something set the cursor going (a return to the page)
    'prompt, blinking': {
        setUp: atPrompt,
        async before(page) {
            await page.evaluate(() => window.dispatchEvent(new Event('focus')));
        },
        seconds: Math.min(seconds, 9),
    },
    'prompt, at rest': {setUp: atPrompt},
    // once the browser's own work after a load (its collection of garbage,
    // the service worker's end when idle) is surely over
    'prompt, rested 45 s': {setUp: atPrompt, settle: 45000},
    'prompt after 531': {
        async setUp(page) {
            await page.goto(server.address + '#531');
            await page.waitForFunction(() => kivoTest.graphics && kivoTest.presented > 70, {timeout: 10000});
            await page.keyboard.press('Space');
            await page.waitForFunction(() => !kivoTest.graphics && /KIVO-Siteswap : *$/m.test(kivoTest.screen));
        },
    },
    paused: {
        async setUp(page) {
            await page.goto(server.address + '#531');
            await page.waitForFunction(() => kivoTest.graphics && kivoTest.presented > 70, {timeout: 10000});
            await page.keyboard.press('F12');
            await page.waitForFunction(() => kivoTest.paused);
        },
    },
};

try {
    const results = Object.fromEntries(Object.keys(scenes).map(name => [name, []]));
    for (let round = 0; round < rounds; round++) {
        for (const [name, scene] of Object.entries(scenes)) {
            // each scene in a context of its own: what a page left behind (its
            // renderer's collection of garbage after it closed, say) is not
            // counted in the next
            const context = await browser.createBrowserContext();
            const page = await context.newPage();
            await scene.setUp(page);
            await new Promise(resolve => setTimeout(resolve, scene.settle ?? blinkRest));
            if (scene.before) await scene.before(page);
            const span = scene.seconds ?? seconds;
            const before = treeCounts(root);
            await new Promise(resolve => setTimeout(resolve, span * 1000));
            const d = between(before, treeCounts(root));
            if (threadsToo) {
                const busiest = [...d.byThread].sort((x, y) => y[1] - x[1]).filter(([, n]) => n / span >= 0.5);
                console.log(`${name}, round ${round + 1}: ` + busiest.map(([t, n]) => `${t} ${(n / span).toFixed(1)}`).join(', '));
            }
            results[name].push({cpu: d.runNs / 1e9 / span * 100, wakeups: d.switches / span,
                                rendererCpu: d.rendererNs / 1e9 / span * 100,
                                rendererWakeups: d.rendererSwitches / span});
            await context.close();
        }
    }
    const range = list => {
        const lo = Math.min(...list), hi = Math.max(...list);
        return lo === hi ? lo.toFixed(2) : `${lo.toFixed(2)}–${hi.toFixed(2)}`;
    };
    const floor = results.floor;
    const mean = list => list.reduce((a, b) => a + b, 0) / list.length;
    const table = (title, cpuOf, wakeupsOf) => {
        console.log(title);
        console.log(`${'scene'.padEnd(22)}${'CPU %'.padStart(14)}${'switches/s'.padStart(16)}${'CPU / floor'.padStart(13)}${'sw / floor'.padStart(12)}`);
        for (const [name, list] of Object.entries(results)) {
            const cpu = list.map(cpuOf), wakeups = list.map(wakeupsOf);
            console.log(`${name.padEnd(22)}${range(cpu).padStart(14)}${range(wakeups).padStart(16)}` +
                        `${(mean(cpu) / mean(floor.map(cpuOf))).toFixed(2).padStart(13)}` +
                        `${(mean(wakeups) / mean(floor.map(wakeupsOf))).toFixed(2).padStart(12)}`);
        }
    };
    table(`idle cost over ${seconds} s, ${rounds} rounds, the whole browser (CPU of one core; context switches a second):`,
          r => r.cpu, r => r.wakeups);
    table('the page\'s renderer alone:', r => r.rendererCpu, r => r.rendererWakeups);

    // the animation's pacing while the page makes a GIF of it beside it
    const page = await browser.newPage();
    await page.goto(server.address + '#97531');
    await page.waitForFunction(() => kivoTest.graphics && kivoTest.presented > 70, {timeout: 10000});
    const gifSeconds = 10;
    const from = await page.evaluate(s => {
        document.getElementById('gifseconds').value = s;
        document.getElementById('gifscale').value = '4';
        document.getElementById('savegif').click();
        return performance.now();
    }, gifSeconds);
    await page.waitForFunction(() => kivoTest.gif, {timeout: 120000, polling: 100});
    const made = await page.evaluate(f => ({ms: performance.now() - f, times: kivoTest.presentTimes.filter(t => t >= f),
                                            bytes: kivoTest.gif.length}), from);
    await page.close();
    const gaps = made.times.slice(1).map((t, i) => t - made.times[i]).sort((a, b) => a - b);
    console.log(`a GIF of ${gifSeconds} s of 97531 at scale 4 (${(made.bytes / 1024).toFixed(0)} KB) made in ${made.ms.toFixed(0)} ms ` +
                `while the page animated: intervals between its pictures median ${gaps[Math.floor(gaps.length / 2)].toFixed(1)} ms, ` +
                `largest ${gaps[gaps.length - 1].toFixed(1)} ms (one refresh is 14.3 ms)`);
} finally {
    await browser.close();
    await server.close();
    await floorServer.close();
    fs.rmSync(work, {recursive: true, force: true});
}
