// The jugglers' notation on the page.
import {test} from 'node:test';
import assert from 'node:assert/strict';
import {openPage, exportRun, checkHeldFrame} from './rig.mjs';

test('the jugglers\' notation: the link\'s notation=standard plays the box as kivo-export does, the switch puts it into the link', async () => {
    const run = exportRun('box', '(4,2x)*', 300, ['--notation', 'standard']);
    const frame = run.pictures.filter(f => f <= 300).pop();
    const page = await checkHeldFrame('?notation=standard#(4,2x)*', run, frame);
    assert.equal(await page.$eval('#notation', e => e.checked), true);
    await page.close();
    const plain = await openPage('#531');
    assert.equal(await plain.$eval('#notation', e => e.checked), false);
    await Promise.all([plain.waitForNavigation(), plain.click('#notation')]);
    const address = new URL(plain.url());
    assert.equal(address.searchParams.get('notation'), 'standard');
    assert.equal(address.hash, '#531');
    await plain.waitForFunction(() => window.kivoTest && kivoTest.ready, {timeout: 10000});
    assert.equal(await plain.$eval('#notation', e => e.checked), true);
    await plain.close();
});
