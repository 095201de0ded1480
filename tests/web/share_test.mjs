// Links to what is shown and the named patterns.
import {test} from 'node:test';
import assert from 'node:assert/strict';
import {server, browser, openPage, waitForText} from './rig.mjs';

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
