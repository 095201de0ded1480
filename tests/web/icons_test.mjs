// The page's icons: what the manifest and index.html name is there, is what
// it claims to be, and shows the tab's picture; the maskable one keeps the
// picture inside the circle any mask leaves.
import {test} from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import {userWebDir, webDir, browser, server} from './rig.mjs';

// The width and height a PNG's header gives, and whether it has an alpha channel.
function pngHeader(file) {
    const bytes = fs.readFileSync(file);
    assert.deepEqual([...bytes.subarray(0, 8)], [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a], `${file} is a PNG`);
    assert.equal(bytes.toString('latin1', 12, 16), 'IHDR');
    return {width: bytes.readUInt32BE(16), height: bytes.readUInt32BE(20), alpha: (bytes[25] & 4) !== 0};
}

// The icon's pixels as the browser decodes them; the SVG drawn by the
// browser at the same size beside them.
async function decoded(page, name, size) {
    return page.evaluate(async (name, size) => {
        const pixels = async source => {
            const bitmap = await createImageBitmap(source, {colorSpaceConversion: 'none', premultiplyAlpha: 'none'});
            const context = new OffscreenCanvas(bitmap.width, bitmap.height).getContext('2d');
            context.drawImage(bitmap, 0, 0);
            return {width: bitmap.width, height: bitmap.height, data: [...context.getImageData(0, 0, bitmap.width, bitmap.height).data]};
        };
        const png = await pixels(await (await fetch(name)).blob());
        const svg = new Image(size, size);
        svg.src = 'icon.svg';
        await svg.decode();
        const canvas = new OffscreenCanvas(size, size);
        canvas.getContext('2d').drawImage(svg, 0, 0, size, size);
        return {png, svg: await pixels(canvas)};
    }, name, size);
}

test('icons: the manifest\'s and the home screen\'s icons are PNGs of their sizes showing the tab\'s picture; the maskable one fits any mask', async () => {
    const manifest = JSON.parse(fs.readFileSync(path.join(webDir, 'manifest.webmanifest'), 'utf8'));
    const html = fs.readFileSync(path.join(webDir, 'index.html'), 'utf8');
    const touch = html.match(/<link rel="apple-touch-icon" href="([^"]+)">/);
    assert.ok(touch, 'index.html links an apple-touch-icon');
    const icons = [...manifest.icons, {src: touch[1], sizes: '180x180', type: 'image/png', purpose: 'any'}];
    const purposes = manifest.icons.filter(i => i.type === 'image/png').map(i => `${i.sizes} ${i.purpose}`).sort();
    assert.deepEqual(purposes, ['192x192 any', '512x512 any', '512x512 maskable']);
    assert.ok(manifest.icons.some(i => i.src === 'icon.svg' && i.sizes === 'any'));
    const background = manifest.background_color.match(/^#(..)(..)(..)$/).slice(1).map(h => parseInt(h, 16));

    const page = await browser.newPage();
    try {
        await page.goto(server.address);
        for (const icon of icons.filter(i => i.type === 'image/png')) {
            for (const folder of [userWebDir, webDir]) {
                const header = pngHeader(path.join(folder, icon.src));
                assert.equal(`${header.width}x${header.height}`, icon.sizes, icon.src);
                // a home screen shows no transparency: every pixel its own colour
                assert.equal(header.alpha, false, `${icon.src} is opaque`);
            }
            const size = Number(icon.sizes.split('x')[0]);
            const {png, svg} = await decoded(page, icon.src, size);
            assert.deepEqual([png.width, png.height], [size, size], icon.src);
            const at = (x, y) => png.data.slice((y * size + x) * 4, (y * size + x) * 4 + 3);
            if (icon.purpose === 'maskable') {
                // outside the middle circle of 40 % of the side, which every
                // mask leaves, only the background; inside it, the picture
                let outside = 0, inside = 0;
                for (let y = 0; y < size; y++) {
                    for (let x = 0; x < size; x++) {
                        const shown = String(at(x, y)) !== String(background);
                        if (Math.hypot(x + 0.5 - size / 2, y + 0.5 - size / 2) > 0.4 * size) outside += shown;
                        else inside += shown;
                    }
                }
                assert.equal(outside, 0, `${icon.src}: ${outside} pixels of the picture outside the safe circle`);
                assert.ok(inside > size * size * 0.05, `${icon.src}: the picture inside it (${inside} pixels)`);
                for (const [x, y] of [[0, 0], [size - 1, 0], [0, size - 1], [size - 1, size - 1]]) {
                    assert.deepEqual(at(x, y), background, `${icon.src}: the corner (${x}, ${y})`);
                }
            } else {
                // the tab's picture, edge to edge: the browser's drawing of the
                // SVG at that size, but for the softened edges
                let differ = 0;
                for (let i = 0; i < png.data.length; i += 4) {
                    if ([0, 1, 2].some(k => Math.abs(png.data[i + k] - svg.data[i + k]) > 64)) differ++;
                }
                assert.ok(differ < size * size * 0.005, `${icon.src}: ${differ} pixels differ from the SVG's`);
            }
        }
    } finally {
        await page.close();
    }
});
