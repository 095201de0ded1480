// The jugglers' notation on the page: the link's, the switch, the choice
// kept, and the offer to switch for a pattern written in the other one.
import {test} from 'node:test';
import assert from 'node:assert/strict';
import {openPage, pageScreen, waitForText, exportRun, checkHeldFrame} from './rig.mjs';

const notationHelp = 'Keys during simulation             Jugglers\' notation';

// The prompt's row once it shows `line`, and the cursor.
async function promptShows(page, line) {
    await page.waitForFunction(l => kivoTest.screen.split('\n').some(row => row.trimEnd() === ('KIVO-Siteswap : ' + l).trimEnd()),
                               {timeout: 10000}, line);
    return page.evaluate(() => kivoTest.cursor);
}

async function forgetNotation() {
    const page = await openPage();
    await page.evaluate(() => localStorage.removeItem('kivo-notation'));
    await page.close();
}

test('the jugglers\' notation: the link\'s notation=standard plays the box as kivo-export does', async () => {
    const run = exportRun('box', '(4,2x)*', 300, ['--notation', 'standard']);
    const frame = run.pictures.filter(f => f <= 300).pop();
    const page = await checkHeldFrame('?notation=standard#(4,2x)*', run, frame);
    assert.equal(await page.$eval('#notation', e => e.checked), true);
    await page.close();
});

test('the switch while 5T1 animates: back at the prompt of the other notation with the line kept, no reload; the choice kept for the next visit', async () => {
    await forgetNotation();
    try {
        const page = await openPage('#5T1');
        await page.waitForFunction(() => kivoTest.graphics && kivoTest.presented > 10, {timeout: 10000});
        assert.equal(await page.$eval('#notation', e => e.checked), false);
        await page.evaluate(() => { window.samePage = true; });
        // by the keyboard: Tab to the switch, Space ticks it
        await page.keyboard.press('Tab');
        assert.equal(await page.evaluate(() => document.activeElement.id), 'notation');
        await page.keyboard.press('Space');
        const cursor = await promptShows(page, '5T1');
        const rows = await pageScreen(page);
        assert.equal(rows[2], notationHelp, 'the notation\'s help screen');
        assert.deepEqual(cursor, [rows.findIndex(row => row.startsWith('KIVO-Siteswap : ')), 19], 'the cursor after the kept line');
        assert.deepEqual(await page.evaluate(() => [window.samePage, kivoTest.graphics, location.search]),
                         [true, false, '?notation=standard'], 'the same page at its prompt, the address with the notation');
        // the line is the prompt's to edit: Enter reads it in the jugglers' notation, which refuses it
        await page.keyboard.press('Escape');
        await page.keyboard.press('Enter');
        await waitForText(page, 'Press any key to enter a new pattern...');
        // and the offer to read it in the program's own notation
        assert.equal(await page.$eval('#notationoffer', e => e.hidden), false);
        assert.equal(await page.$eval('#offertext', e => e.textContent), '5T1 is written in KIVO\'s own notation.');
        await page.close();

        // the next visit of the plain address opens in the notation chosen, and says so
        const again = await openPage();
        await waitForText(again, 'KIVO-Siteswap :');
        assert.equal((await pageScreen(again))[2], notationHelp);
        assert.deepEqual(await again.evaluate(() => [document.getElementById('notation').checked, location.search]),
                         [true, '?notation=standard']);
        // switched back at the prompt, what is typed stays
        await again.keyboard.type('423');
        await again.click('#notation');
        await promptShows(again, '423');
        assert.notEqual((await pageScreen(again))[2], notationHelp);
        assert.equal(await again.evaluate(() => location.search), '');
        await again.close();
        const third = await openPage();
        await waitForText(third, 'KIVO-Siteswap :');
        assert.equal(await third.$eval('#notation', e => e.checked), false, 'the own notation kept too');
        assert.deepEqual(third.errors, []);
        await third.close();
    } finally {
        await forgetNotation();
    }
});

test('a pattern refused in the own notation that the jugglers\' notation reads: the page says so and its button switches, the line kept', async () => {
    await forgetNotation();
    try {
        const page = await openPage();
        await waitForText(page, 'KIVO-Siteswap :');
        assert.equal(await page.$eval('#notationoffer', e => e.hidden), true);
        await page.keyboard.type('(4,2x)*');
        await page.keyboard.press('Enter');
        await waitForText(page, 'Press any key to enter a new pattern...');
        assert.equal(await page.$eval('#offertext', e => e.textContent), '(4,2x)* is written in the jugglers\' notation.');
        await page.click('#offerswitch');
        await promptShows(page, '(4,2x)*');
        assert.equal(await page.$eval('#notationoffer', e => e.hidden), true);
        assert.equal(await page.$eval('#notation', e => e.checked), true);
        // the jugglers' notation reads it: its balls shown, a key starts it
        await page.keyboard.press('Enter');
        await waitForText(page, 'Balls in right hand : 2');
        await page.keyboard.press('Enter');
        await page.waitForFunction(() => kivoTest.graphics && kivoTest.presented > 5, {timeout: 10000});
        assert.equal(new URLSearchParams(await page.evaluate(() => location.search)).get('notation'), 'standard');
        // a pattern that neither reads gets no offer
        await page.keyboard.press('Space');
        await promptShows(page, '');
        await page.keyboard.type('(4,2x');
        await page.keyboard.press('Enter');
        await waitForText(page, 'Press any key to enter a new pattern...');
        assert.equal(await page.$eval('#notationoffer', e => e.hidden), true);
        assert.deepEqual(page.errors, []);
        await page.close();
    } finally {
        await forgetNotation();
    }
});

test('a link that names the notation twice is read once, the first, by the program and the switch alike', async () => {
    for (const [query, standard] of [['?notation=standard&notation=kivo', true], ['?notation=kivo&notation=standard', false]]) {
        const page = await openPage(query + '#531');
        await page.waitForFunction(() => kivoTest.graphics && kivoTest.presented > 5, {timeout: 10000});
        const seen = await page.evaluate(() => [document.getElementById('notation').checked,
                                                new URLSearchParams(location.search).getAll('notation')]);
        assert.deepEqual(seen, [standard, standard ? ['standard'] : []], query);
        await page.close();
    }
});
