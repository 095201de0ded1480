// The text screen, the dialogs and links that answer them, against the terminal version.
import {test} from 'node:test';
import assert from 'node:assert/strict';
import {openPage, pageScreen, pressCharacter, waitForText, terminalScreen} from './rig.mjs';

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

test('a long link answers as a short one: a long query before the pattern, a pattern of many escapes', async () => {
    let page = await openPage(`?ref=${'x'.repeat(1100)}&pattern=531&balls=3&left=2`);
    await page.waitForFunction(() => kivoTest.graphics && kivoTest.presented > 5, {timeout: 10000});
    await page.close();
    // 200 escaped block characters, more than the prompt takes: the page
    // opens at its prompt with nothing typed, no escape shown as its text;
    // as many as it takes are typed whole
    page = await openPage('#' + '%E2%96%88'.repeat(200));
    await waitForText(page, 'KIVO-Siteswap :');
    assert.ok(!(await page.evaluate(() => kivoTest.screen)).includes('%'), 'no escape shown as text');
    assert.ok((await pageScreen(page)).includes('KIVO-Siteswap :'), 'nothing typed');
    await page.close();
    page = await openPage('#' + '%E2%96%88'.repeat(126));
    await waitForText(page, 'Press any key to enter a new pattern...');
    const prompt = (await pageScreen(page)).find(row => row.startsWith('KIVO-Siteswap : '));
    assert.match(prompt, /^KIVO-Siteswap : █+$/);
    await page.close();
});
