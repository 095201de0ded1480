// The page on a phone: the text field and the touch keys.
import {test} from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import {work, openPhone, openTouch, shot, insertText, noSidewaysScroll, waitForText, exportRun, compareCanvas, keyList} from './rig.mjs';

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

test('tablets and touch laptops on their side: the picture whole beside the touch keys, the text screen whole beside the field', async () => {
    for (const [width, height, isMobile] of [[1180, 820, true], [1024, 768, true], [1366, 768, false]]) {
        const name = `${width}x${height}`;
        const page = await openTouch({width, height, isMobile}, '#531');
        await page.waitForFunction(() => kivoTest.graphics && kivoTest.presented > 10, {timeout: 10000});
        const seen = await page.evaluate(() => {
            const box = e => { const r = e.getBoundingClientRect(); return {left: r.left, top: r.top, right: r.right, bottom: r.bottom}; };
            const picture = document.getElementById('picture');
            const p = box(picture);
            // what is on top at the picture's four corners, a pixel inside
            const corners = [[p.left + 1, p.top + 1], [p.right - 1, p.top + 1], [p.left + 1, p.bottom - 1], [p.right - 1, p.bottom - 1]]
                .map(([x, y]) => document.elementFromPoint(x, y) === picture);
            return {picture: p, corners, keys: [...document.querySelectorAll('#touch button')].map(box),
                    view: [innerWidth, innerHeight]};
        });
        const p = seen.picture;
        assert.ok(p.left >= 0 && p.top >= 0 && p.right <= width + 0.5 && p.bottom <= height + 0.5, `${name}: picture ${JSON.stringify(p)}`);
        assert.ok(Math.abs((p.right - p.left) / (p.bottom - p.top) - 4 / 3) < 0.01, `${name}: the 4:3 shape`);
        assert.ok(p.bottom - p.top >= 0.85 * height || p.right - p.left >= width - 250, `${name}: as large as fits, ${JSON.stringify(p)}`);
        assert.deepEqual(seen.corners, [true, true, true, true], `${name}: nothing covers the picture`);
        for (const key of seen.keys) {
            assert.ok(key.left >= p.right - 0.5 && key.bottom <= height + 0.5, `${name}: a touch key at ${JSON.stringify(key)}`);
        }
        await noSidewaysScroll(page);
        await shot(page, `tablet-landscape-${name}-animation`);
        await page.tap('#touch button[data-key=" "]');
        await page.waitForFunction(() => !kivoTest.graphics && /KIVO-Siteswap : *$/m.test(kivoTest.screen));
        const prompt = await page.evaluate(() => {
            const text = document.getElementById('text').getBoundingClientRect();
            const field = document.getElementById('typing').getBoundingClientRect();
            return {text: [text.right, text.bottom], field: [field.left, field.bottom],
                    size: parseFloat(getComputedStyle(document.getElementById('text')).fontSize)};
        });
        assert.ok(prompt.text[0] <= prompt.field[0] + 0.5 && prompt.text[1] <= height + 0.5 && prompt.field[1] <= height,
                  `${name}: the text screen ${prompt.text} whole beside the field ${prompt.field}`);
        assert.ok(prompt.size >= 12, `${name}: characters of ${prompt.size} px`);
        await noSidewaysScroll(page);
        await shot(page, `tablet-landscape-${name}-prompt`);
        assert.deepEqual(page.errors, []);
        await page.close();
    }
});

test('phone prompt: its keys recall earlier patterns and move the cursor inside the line; after Esc the page says a key starts again', async () => {
    const page = await openPhone();
    await waitForText(page, 'KIVO-Siteswap :');
    await page.tap('#type');
    await insertText(page, '441');
    await page.tap('#typing button[type=submit]');
    await waitForText(page, 'Number of balls (3) :');
    for (let i = 0; i < 3; i++) await page.tap('#typing button[type=submit]');
    await page.waitForFunction(() => kivoTest.graphics && kivoTest.presented > 5, {timeout: 10000});
    await page.tap('#touch button[data-key=" "]');
    await page.waitForFunction(() => !kivoTest.graphics && /KIVO-Siteswap : *$/m.test(kivoTest.screen));
    const row = () => page.evaluate(() => kivoTest.screen.split('\n').find(r => r.startsWith('KIVO-Siteswap :')).trimEnd());
    await page.tap('#lineKeys [data-line="ArrowUp"]');
    await page.waitForFunction(() => kivoTest.screen.includes('KIVO-Siteswap : 441'), {timeout: 5000});
    // two to the left, a 3 typed there: inside the line
    await page.tap('#lineKeys [data-line="ArrowLeft"]');
    await page.tap('#lineKeys [data-line="ArrowLeft"]');
    await insertText(page, '3');
    await page.waitForFunction(() => kivoTest.screen.includes('KIVO-Siteswap : 4341'), {timeout: 5000});
    assert.deepEqual((await page.evaluate(() => kivoTest.cursor))[1], 18, 'the cursor after the 3');
    await page.tap('#lineKeys [data-line="ArrowRight"]');
    assert.deepEqual((await page.evaluate(() => kivoTest.cursor))[1], 19);
    await page.tap('#lineKeys [data-line="ArrowDown"]');
    await page.waitForFunction(() => /KIVO-Siteswap : *$/m.test(kivoTest.screen), {timeout: 5000});
    assert.equal(await row(), 'KIVO-Siteswap :');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'type', 'the keyboard stays open');
    await noSidewaysScroll(page);
    await shot(page, 'phone-prompt-line-keys');
    // an empty line ends KIVO: the farewell, and the page says what comes next
    await page.tap('#typing button[type=submit]');
    await waitForText(page, 'Good luck...');
    await page.waitForFunction(() => !document.getElementById('again').hidden, {timeout: 5000});
    assert.equal(await page.evaluate(() => kivoTest.said), 'Any key starts KIVO again.');
    await insertText(page, 'x');
    await page.waitForFunction(() => kivoTest.screen.includes('KIVO-Siteswap :') && document.getElementById('again').hidden, {timeout: 5000});
    assert.deepEqual(page.errors, []);
    await page.close();
});

test('phone in portrait: the text screen\'s lines wrap to its width, the cursor on the character it stands on', async () => {
    const page = await openPhone();
    await waitForText(page, 'KIVO-Siteswap :');
    const cursorAt = () => page.evaluate(() => {
        const c = document.getElementById('cursor').getBoundingClientRect();
        const t = document.getElementById('text').getBoundingClientRect();
        return {x: c.left, y: c.top, inside: c.left >= t.left && c.right <= t.right + 1 && c.top >= t.top && c.bottom <= t.bottom + 1};
    });
    await page.tap('#type');
    const before = await cursorAt();
    await insertText(page, '53x');
    await waitForText(page, 'KIVO-Siteswap : 53x');
    const after = await cursorAt();
    const size = await page.$eval('#text', e => parseFloat(getComputedStyle(e).fontSize));
    assert.ok(before.inside && after.inside, 'the cursor on the screen');
    assert.ok(Math.abs(after.x - before.x - 3 * 0.602 * size) < 2 && Math.abs(after.y - before.y) < 1, `three characters on: ${before.x} to ${after.x}`);
    await page.keyboard.press('Enter');
    await waitForText(page, 'Press any key to enter a new pattern...');
    const shown = await page.evaluate(() => {
        const screen = document.getElementById('screen');
        return {wrap: getComputedStyle(document.getElementById('console')).whiteSpace, wide: screen.scrollWidth, room: screen.clientWidth,
                text: document.getElementById('console').textContent};
    });
    assert.equal(shown.wrap, 'pre-wrap');
    assert.ok(shown.wide <= shown.room, `nothing to swipe: ${shown.wide} in ${shown.room}`);
    assert.ok(shown.text.includes('Patterns may only contain characters 0-9, !, M, O, S, T, . and +.'), 'the whole refusal');
    assert.ok(size >= 12, `characters of ${size} px`);
    await noSidewaysScroll(page);
    assert.deepEqual(page.errors, []);
    await page.close();
});
