// Links to what is shown and the named patterns.
import {test} from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import {server, browser, webDir, openPage, waitForText, exportRun, checkHeldFrame} from './rig.mjs';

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
    const options = await page.$$eval('#presets option', list => list.map(o => [o.value, o.textContent, o.dataset.notation]));
    assert.ok(options.some(([value, label]) => value === '441' && label === '441 – Four-four-one'), 'the table\'s names');
    // the own language's in digits; those of the jugglers' notation marked so
    assert.ok(options.slice(1).every(([value, , notation]) => /^[0-9]+$/.test(value) || notation === 'standard'));
    assert.ok(options.some(([value, , notation]) => value === '<3p|3p>' && notation === 'standard'));
    await Promise.all([page.waitForNavigation(), page.select('#presets', '52512')]);
    await page.waitForFunction(() => window.kivoTest && kivoTest.graphics && kivoTest.presented > 5, {timeout: 10000});
    assert.equal(await page.evaluate(() => location.search), '?pattern=52512&balls=3&left=2');
    // one of the jugglers' notation starts in it
    await Promise.all([page.waitForNavigation(), page.select('#presets', '<3p|3p>')]);
    await page.waitForFunction(() => window.kivoTest && kivoTest.graphics && kivoTest.presented > 5, {timeout: 10000});
    assert.equal(new URLSearchParams(await page.evaluate(() => location.search)).get('notation'), 'standard');
    assert.deepEqual(page.errors, []);
    await page.close();
});

test('share: the link keeps the speed, zoom, style, line, tones and hidden balls; opened, it shows kivo-export\'s frame with the same keys', async () => {
    const context = browser.defaultBrowserContext();
    await context.overridePermissions(server.address.replace(/\/$/, ''), ['clipboard-read', 'clipboard-write', 'clipboard-sanitized-write']);
    const page = await browser.newPage();
    // a browser with a share sheet
    await page.evaluateOnNewDocument(() => {
        navigator.share = data => { window.shared = data; return Promise.resolve(); };
    });
    await page.goto(server.address + '#97531');
    await page.waitForFunction(() => window.kivoTest && kivoTest.graphics && kivoTest.presented > 10, {timeout: 10000});
    assert.equal(await page.title(), '97531 \u2013 KIVO v1.0', 'the title names the pattern');
    const keys = ['+', 'W', 'W', 'P', 'L', '3'];
    for (const key of keys) await page.keyboard.press(key === '+' ? 'NumpadAdd' : key === 'W' || key === 'P' || key === 'L' ? `Key${key}` : key);
    await page.waitForFunction(() => location.search.includes('hide=3'), {timeout: 5000});
    const link = '?pattern=97531&balls=5&left=3&speed=3&zoom=2&style=dots&line=off&hide=3';
    assert.equal(await page.evaluate(() => location.href), server.address + link, 'one clean form, no fragment');
    await page.click('#copylink');
    await page.waitForFunction(() => document.getElementById('copied').textContent === 'Copied', {timeout: 5000});
    assert.equal(await page.evaluate(() => navigator.clipboard.readText()), server.address + link);
    await page.click('#share');
    assert.deepEqual(await page.evaluate(() => window.shared), {title: '97531 \u2013 KIVO v1.0', url: server.address + link});
    // the tones switched off join the link too
    await page.keyboard.press('KeyS');
    await page.waitForFunction(() => location.search.endsWith('&sound=off&hide=3'), {timeout: 5000});
    // a clipboard that refuses: the link shown, chosen, to copy by hand
    await page.evaluate(() => { navigator.clipboard.writeText = () => Promise.reject(new Error('refused')); });
    await page.click('#copylink');
    await page.waitForFunction(() => document.getElementById('copied').textContent === 'Copy the link from here:', {timeout: 5000});
    const quiet = server.address + link.replace('&hide=3', '&sound=off&hide=3');
    const field = await page.$eval('#linkfield', e => [e.hidden, e.value, e.selectionStart, e.selectionEnd, document.activeElement === e]);
    assert.deepEqual(field, [false, quiet, 0, quiet.length, true]);
    assert.deepEqual(page.errors ?? [], []);
    await page.close();

    // opened, the link brings the animation there with the same keys, typed one a frame from the first
    const run = exportRun('97531-link', '97531', 300, ['--keys', keys.map((key, i) => `${i + 1}:${key}`).join(',')]);
    const frame = run.pictures.filter(f => f <= 300).pop();
    const opened = await checkHeldFrame(link, run, frame);
    await opened.close();
});

test('share: the page has preview tags', async () => {
    const html = fs.readFileSync(path.join(webDir, 'index.html'), 'utf8');
    for (const tag of ['name="description"', 'property="og:title"', 'property="og:description"', 'property="og:type"'])
        assert.ok(html.includes(tag), tag);
});
