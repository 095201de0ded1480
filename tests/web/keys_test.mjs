// The keys: the program's, the browser's, full screen.
import {test} from 'node:test';
import assert from 'node:assert/strict';
import {server, browser, openPage, pageScreen, waitForText} from './rig.mjs';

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
    for (const key of ['Space', 'ArrowDown', 'PageDown', 'End', 'Backspace', 'F1', 'F5', 'Escape', 'a']) {
        await page.keyboard.press(key);
    }
    const prevented = await page.evaluate(() => window.prevented);
    for (const key of [' ', 'ArrowDown', 'PageDown', 'End', 'Backspace', 'F1', 'F5', 'Escape', 'a']) {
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

// The id of the focused element after each Tab (or Shift+Tab), and whether
// it shows its focus (an outline, or the screen's inner border).
async function tabThrough(page, count, shift = false) {
    const ids = [], outlined = [];
    for (let i = 0; i < count; i++) {
        if (shift) await page.keyboard.down('Shift');
        await page.keyboard.press('Tab');
        if (shift) await page.keyboard.up('Shift');
        const [id, outline, shadow] = await page.evaluate(() => {
            const style = getComputedStyle(document.activeElement);
            return [document.activeElement.id || document.activeElement.tagName, style.outlineStyle, style.boxShadow];
        });
        ids.push(id);
        outlined.push(outline !== 'none' || shadow !== 'none');
    }
    ids.outlined = outlined;
    return ids;
}

test('keyboard only: Tab reaches every control in order with its focus seen, each takes its own keys, Esc gives them back', async () => {
    const context = browser.defaultBrowserContext();
    await context.overridePermissions(server.address.replace(/\/$/, ''), ['clipboard-read', 'clipboard-write', 'clipboard-sanitized-write']);
    const page = await openPage('#531');
    await page.waitForFunction(() => kivoTest.graphics && kivoTest.presented > 10, {timeout: 10000});
    assert.equal(await page.evaluate(() => document.activeElement.id), 'screen', 'the program has the keys at the start');
    const order = ['notation', 'figure', 'fullscreen', 'presets', 'showdiagram', 'copylink', 'gifseconds', 'gifscale', 'gifaspect',
                   'savegif'];
    const forward = await tabThrough(page, order.length);
    assert.deepEqual([...forward], order);
    assert.deepEqual(forward.outlined, order.map(() => true), 'each control shows that it has the focus');
    const back = await tabThrough(page, order.length, true);
    assert.deepEqual([...back], [...order.slice(0, -1).reverse(), 'screen']);
    assert.equal(back.outlined.at(-1), true, 'and so does the program\'s screen');
    await tabThrough(page, 3);
    await page.keyboard.press('Escape');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'screen');
    assert.equal(await page.evaluate(() => kivoTest.graphics), true, 'Esc in a control does not quit the animation');

    // the Seconds field takes what is typed; the animation is given none of it
    const keysBefore = await page.evaluate(() => kivoTest.keys.length);
    await tabThrough(page, order.indexOf('gifseconds') + 1);
    await page.keyboard.down('Control');
    await page.keyboard.press('KeyA');
    await page.keyboard.up('Control');
    await page.keyboard.type('12');
    assert.equal(await page.$eval('#gifseconds', e => e.value), '12');
    assert.equal(await page.evaluate(() => kivoTest.keys.length), keysBefore, 'no key went to the animation');
    // Esc gives the keys back: 1 hides the first ball
    await page.keyboard.press('Escape');
    await page.keyboard.press('1');
    await page.waitForFunction(n => kivoTest.keys.length > n && kivoTest.keys.at(-1)[1] === 49, {timeout: 5000}, keysBefore);

    // Space on Copy link copies; the animation goes on
    await tabThrough(page, order.indexOf('copylink') + 1);
    await page.keyboard.press('Space');
    await page.waitForFunction(() => document.getElementById('copied').textContent === 'Copied', {timeout: 5000});
    assert.equal(await page.evaluate(() => kivoTest.graphics), true);

    // ArrowDown on the named patterns moves through them; Enter starts the one chosen
    await page.keyboard.press('Escape');
    await tabThrough(page, order.indexOf('presets') + 1);
    const address = await page.evaluate(() => location.href);
    await page.keyboard.press('ArrowDown');
    await page.keyboard.press('ArrowDown');
    const chosen = await page.$eval('#presets', e => e.value);
    assert.ok(/^[0-9]+$/.test(chosen), `${chosen} chosen`);
    assert.equal(await page.evaluate(() => location.href), address, 'the arrows start nothing');
    await Promise.all([page.waitForNavigation(), page.keyboard.press('Enter')]);
    await page.waitForFunction(p => window.kivoTest && kivoTest.graphics && new URLSearchParams(location.search).get('pattern') === p,
                               {timeout: 10000}, chosen);
    assert.deepEqual(page.errors, []);
    await page.close();
});
