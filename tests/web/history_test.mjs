// The pattern prompt's line editor and its history in the browser's storage.
import {test} from 'node:test';
import assert from 'node:assert/strict';
import {openPage, pageScreen, waitForText} from './rig.mjs';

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

test('history: a link\'s pattern is recalled at the prompt as a typed one is', async () => {
    const page = await openPage('#5551');
    await page.waitForFunction(() => kivoTest.graphics && kivoTest.presented > 5, {timeout: 10000});
    await page.keyboard.press('Space');
    await page.waitForFunction(() => !kivoTest.graphics && /KIVO-Siteswap : *$/m.test(kivoTest.screen));
    await page.keyboard.press('ArrowUp');
    await page.waitForFunction(() => kivoTest.screen.split('\n')[16].trimEnd() === 'KIVO-Siteswap : 5551', {timeout: 5000});
    await page.close();
});
