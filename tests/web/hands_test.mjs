// The hands and the juggler in the page: a link's figure= draws what
// kivo-export --hands or --juggler draws, J included; the switch turns them
// on at once and the address keeps it.
import {test} from 'node:test';
import assert from 'node:assert/strict';
import {openPage, exportRun, checkHeldFrame, shot} from './rig.mjs';

test('hands: ?figure=juggler shows kivo-export --juggler\'s frames, J hiding and showing them', async () => {
    const keys = [[150, 'J'], [230, 'J']];
    const run = exportRun('531-juggler', '531', 300, ['--juggler', '--keys', keys.map(([f, k]) => `${f}:${k}`).join(',')]);
    const frame = run.pictures.filter(f => f <= 300).pop();
    const page = await checkHeldFrame('?pattern=531&figure=juggler', run, frame, keys.map(([f, k]) => [f, k.charCodeAt(0)]));
    await page.close();
    const hands = exportRun('box-hands', '(4,2x)*', 200, ['--hands', '--notation', 'standard']);
    const last = hands.pictures.filter(f => f <= 200).pop();
    const boxPage = await checkHeldFrame('?pattern=(4%2C2x)*&notation=standard&figure=hands', hands, last);
    await boxPage.close();
});

test('hands: the switch draws them at once and the link keeps it', async () => {
    const page = await openPage('#531');
    await page.waitForFunction(() => kivoTest.graphics && kivoTest.presented > 10, {timeout: 10000});
    const skin = () => page.evaluate(() => {
        const pixels = document.getElementById('picture').getContext('2d').getImageData(0, 0, 320, 200).data;
        let n = 0;
        // the hands' peach (palette 66: 255, 190, 125)
        for (let i = 0; i < pixels.length; i += 4) if (pixels[i] === 255 && pixels[i + 1] === 190 && pixels[i + 2] === 125) n++;
        return n;
    });
    assert.equal(await skin(), 0, 'no hands before the switch');
    await page.select('#figure', 'juggler');
    await page.waitForFunction(() => new URLSearchParams(location.search).get('figure') === 'juggler', {timeout: 5000});
    await page.waitForFunction(() => kivoTest.presented > 40, {timeout: 10000});
    assert.ok(await skin() > 0, 'the juggler is drawn');
    assert.equal(new URL(await page.evaluate(() => location.href)).searchParams.get('pattern'), '531');
    await shot(page, 'hands-page-531-juggler');
    await page.select('#figure', '');
    await page.waitForFunction(() => !new URLSearchParams(location.search).has('figure'), {timeout: 5000});
    assert.deepEqual(page.errors, []);
    await page.close();
});

test('hands: the juggler of both notations in the page, with the animation\'s keys', async () => {
    const links = [['3', '?pattern=3&figure=juggler', []], ['531', '?pattern=531&figure=hands', []],
                   ['97531-keys', '?pattern=97531&figure=juggler', ['w', 'w', 'w', 'w', 'p']],
                   ['box', '?pattern=(4%2C2x)*&notation=standard&figure=juggler', []],
                   ['43-14', '?pattern=%5B43%5D14&notation=standard&figure=juggler', []]];
    for (const [name, address, keys] of links) {
        const page = await openPage(address);
        await page.waitForFunction(() => kivoTest.graphics && kivoTest.presented > 60, {timeout: 10000});
        for (const key of keys) await page.keyboard.press(key);
        await page.waitForFunction(n => kivoTest.presented > n, {timeout: 10000}, 90 + keys.length * 2);
        const drawn = await page.evaluate(() => {
            const pixels = document.getElementById('picture').getContext('2d').getImageData(0, 0, 320, 200).data;
            let n = 0;
            for (let i = 0; i < pixels.length; i += 4) if (pixels[i] === 255 && pixels[i + 1] === 190 && pixels[i + 2] === 125) n++;
            return n;
        });
        assert.ok(drawn > 0, `${name}: the hands are drawn`);
        await shot(page, `hands-page-${name}`);
        assert.deepEqual(page.errors, []);
        await page.close();
    }
});
