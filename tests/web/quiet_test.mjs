// What the page costs when nothing moves: the cursor's blink and rest.
import {test} from 'node:test';
import assert from 'node:assert/strict';
import {openPage, waitForText} from './rig.mjs';

test('quiet: the cursor blinks by the page\'s timer, with no animation for the compositor', async () => {
    const page = await openPage();
    await waitForText(page, 'KIVO-Siteswap :');
    const seen = await page.evaluate(async () => {
        const states = new Set();
        for (let i = 0; i < 30; i++) {
            states.add(getComputedStyle(document.getElementById('cursor')).visibility);
            await new Promise(resolve => setTimeout(resolve, 50));
        }
        return {states: [...states].sort(), animations: document.getAnimations().length};
    });
    assert.deepEqual(seen, {states: ['hidden', 'visible'], animations: 0});
    await page.close();
});

test('quiet: the cursor comes to rest lit when nothing happens, and a key sets it blinking again', async () => {
    const page = await openPage('', {blinkRestMs: 1200});
    await waitForText(page, 'KIVO-Siteswap :');
    const states = () => page.evaluate(async () => {
        const seen = new Set();
        for (let i = 0; i < 24; i++) {
            seen.add(getComputedStyle(document.getElementById('cursor')).visibility);
            await new Promise(resolve => setTimeout(resolve, 50));
        }
        return [...seen].sort();
    });
    // at rest at the latest two blinks after the rest time: 1.2 s + 2 x 535 ms, and a margin
    await new Promise(resolve => setTimeout(resolve, 3500));
    assert.deepEqual(await states(), ['visible']);
    await page.keyboard.type('5');
    await waitForText(page, 'KIVO-Siteswap : 5');
    assert.deepEqual(await states(), ['hidden', 'visible']);
    await new Promise(resolve => setTimeout(resolve, 2500));
    assert.deepEqual(await states(), ['visible']);
    await page.close();
});
