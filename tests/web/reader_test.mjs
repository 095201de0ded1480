// What a screen reader finds on the page: the live region that reads out
// the dialogs, refusals and the warning, names on real elements that contain
// what is seen, and the toggles with their pressed state.
import {test} from 'node:test';
import assert from 'node:assert/strict';
import {openPage, waitForText} from './rig.mjs';

// What the live region reads out next, once it has changed from `before`.
async function said(page, before) {
    await page.waitForFunction(b => kivoTest.said !== b && document.getElementById('said').textContent === kivoTest.said,
                               {timeout: 5000}, before);
    return page.evaluate(() => kivoTest.said);
}

test('the live region reads out each question, the warning and a refusal, not the echo of what is typed', async () => {
    const page = await openPage();
    await waitForText(page, 'KIVO-Siteswap :');
    assert.deepEqual(await page.$eval('#said', e => [e.getAttribute('role'), e.getAttribute('aria-live')]), ['status', 'polite']);
    let last = await page.evaluate(() => kivoTest.said);
    assert.ok(last.includes('KIVO-Siteswap :'), 'the help screen and its prompt at the start');
    await page.keyboard.type('531');
    await new Promise(resolve => setTimeout(resolve, 200));
    assert.equal(await page.evaluate(() => kivoTest.said), last, 'the typed pattern is not read out again');
    await page.keyboard.press('Enter');
    last = await said(page, last);
    assert.equal(last, 'Number of balls (3) :');
    await page.keyboard.type('4');
    await page.keyboard.press('Enter');
    last = await said(page, last);
    assert.equal(last, 'Balls in left hand (2) :');
    await page.keyboard.press('Enter');
    last = await said(page, last);
    assert.match(last, /does not look right[^]*Press any key to display the pattern\.\.\./);
    await page.keyboard.press('Enter');
    last = await said(page, last);
    assert.equal(last, '531 juggles with 4 balls. Space goes back to the prompt.');
    await page.keyboard.press('Space');
    await waitForText(page, 'KIVO-Siteswap :');
    last = await page.evaluate(() => kivoTest.said);
    await page.keyboard.type('53x');
    await page.keyboard.press('Enter');
    last = await said(page, last);
    assert.match(last, /Press any key to enter a new pattern\.\.\.$/);
    assert.ok(last.split('\n').length >= 2, `the refusal and the key wait: ${last}`);
    assert.deepEqual(page.errors, []);
    await page.close();
});

test('names on real elements contain what is seen; the toggles say whether they are on', async () => {
    const page = await openPage('#531');
    await page.waitForFunction(() => kivoTest.graphics && kivoTest.presented > 5, {timeout: 10000});
    const labelled = await page.$$eval('[aria-label]', list => list.map(e => [e.tagName, e.getAttribute('role'), e.id]));
    for (const [tag, role, id] of labelled) {
        // (a named section is a region)
        assert.ok(['BUTTON', 'INPUT', 'SELECT', 'SECTION'].includes(tag) || role, `${tag}#${id} is named but has no role`);
    }
    const names = await page.$$eval('#touch button', list => list.map(b => [b.textContent.replace('\u2212', '-'), b.getAttribute('aria-label') || b.textContent]));
    for (const [shown, name] of names) assert.ok(name.replace('\u2212', '-').startsWith(shown), `"${name}" holds "${shown}"`);
    const pressed = () => page.$$eval('#touch button[aria-pressed]', list => Object.fromEntries(list.map(b => [b.dataset.key, b.getAttribute('aria-pressed')])));
    assert.deepEqual(await pressed(), {s: 'true', l: 'true', p: 'false', 1: 'true', 2: 'true', 3: 'true', 4: 'true', 5: 'true',
                                       6: 'true', 7: 'true', 8: 'true', 9: 'true'});
    for (const key of ['s', 'l', 'p', '2']) await page.keyboard.press(key);
    await page.waitForFunction(() => document.querySelector('#touch [data-key="2"]').getAttribute('aria-pressed') === 'false', {timeout: 5000});
    const now = await pressed();
    assert.deepEqual([now.s, now.l, now.p, now[1], now[2]], ['false', 'false', 'true', 'true', 'false']);
    assert.equal(await page.$eval('#touch [data-key="2"]', b => b.getAttribute('aria-label')), '2 ball hidden');
    // the pause key says what it does now
    await page.keyboard.press('F12');
    await page.waitForFunction(() => kivoTest.paused, {timeout: 5000});
    assert.equal(await page.$eval('#touch [data-key="Pause"]', b => b.textContent), 'Go on');
    assert.equal(await page.evaluate(() => kivoTest.said), 'Paused');
    await page.close();
});
