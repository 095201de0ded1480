// The page's icons, drawn from one picture: three balls on a dashed arc over
// black. Writes into FOLDER
//   icon.svg               the picture as drawn here (the tab's icon)
//   icon-192.png, icon-512.png
//   icon-maskable-512.png  the picture inside the middle circle that a home
//                          screen's mask of any shape leaves whole (a radius
//                          of 40 % of the side), the black to the edges
//   apple-touch-icon.png   180 x 180, no transparency (the system rounds it)
//
//   node tools/make-page-icons.mjs FOLDER
//
// Made with node alone (its zlib compresses the PNGs), the same bytes each
// time, so that the page's service worker names them by the same digests.
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';

// The picture on a 64 x 64 square, its colours as the SVG writes them.
const BACKGROUND = '#000';
const ARC = {from: [12, 50], control: [32, -4], to: [52, 50], width: 2, dash: 3, colour: '#555'};
const BALLS = [
    {centre: [18, 36], radius: 6, colour: '#ff5555'},
    {centre: [32, 14], radius: 6, colour: '#55ff55'},
    {centre: [46, 36], radius: 6, colour: '#5555ff'},
];

// '#rgb' or '#rrggbb' as [r, g, b]
function rgb(colour) {
    const digits = colour.length === 4 ? colour.slice(1).replace(/./g, d => d + d) : colour.slice(1);
    return [0, 2, 4].map(i => parseInt(digits.slice(i, i + 2), 16));
}

function svg() {
    const point = ([x, y]) => `${x} ${y}`;
    return '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 64 64">\n' +
        `  <rect width="64" height="64" fill="${BACKGROUND}"/>\n` +
        `  <path d="M${point(ARC.from)} Q${point(ARC.control)} ${point(ARC.to)}" fill="none" stroke="${ARC.colour}"` +
        ` stroke-width="${ARC.width}" stroke-dasharray="${ARC.dash} ${ARC.dash}"/>\n` +
        BALLS.map(b => `  <circle cx="${b.centre[0]}" cy="${b.centre[1]}" r="${b.radius}" fill="${b.colour}"/>\n`).join('') +
        '</svg>\n';
}

// The arc as short straight pieces, each with the arc's length where it starts.
const PIECES = 256;
const arcPoints = [];
for (let i = 0; i <= PIECES; i++) {
    const t = i / PIECES, u = 1 - t;
    arcPoints.push([0, 1].map(k => u * u * ARC.from[k] + 2 * u * t * ARC.control[k] + t * t * ARC.to[k]));
}
const arcStarts = [0];
for (let i = 1; i <= PIECES; i++) {
    const [ax, ay] = arcPoints[i - 1], [bx, by] = arcPoints[i];
    arcStarts.push(arcStarts[i - 1] + Math.hypot(bx - ax, by - ay));
}

// The distance from (x, y) to the pieces FROM to TO - 1 (STEP short pieces
// each), the arc's length at the nearest point and that piece's start.
function nearest(x, y, from, to, step) {
    let best = Infinity, along = 0, piece = from;
    for (let i = from; i < to; i += step) {
        const [ax, ay] = arcPoints[i], [bx, by] = arcPoints[i + step];
        const dx = bx - ax, dy = by - ay, length2 = dx * dx + dy * dy;
        const t = Math.min(1, Math.max(0, ((x - ax) * dx + (y - ay) * dy) / length2));
        const d = Math.hypot(x - ax - t * dx, y - ay - t * dy);
        if (d < best) {
            best = d;
            along = arcStarts[i] + t * (arcStarts[i + step] - arcStarts[i]);
            piece = i;
        }
    }
    return [best, along, piece];
}
// Whether the point (picture units) is on a dash of the arc: within half
// the stroke's width of it, at a length along it where a dash is drawn. The
// nearest of 32 long pieces first, then the short pieces of it and its neighbours.
const COARSE = PIECES / 32;
function onArc(x, y) {
    const [far, , piece] = nearest(x, y, 0, PIECES, COARSE);
    // (a long piece strays less than 0.1 from the arc)
    if (far > ARC.width / 2 + 0.5) return false;
    const from = Math.max(0, piece - COARSE), to = Math.min(PIECES, piece + 2 * COARSE);
    const [d, along] = nearest(x, y, from, to, 1);
    // (its ends cut square, as the dashes are)
    return d <= ARC.width / 2 && along > 0 && along < arcStarts[PIECES] && along % (2 * ARC.dash) < ARC.dash;
}
const ARC_BOX = [Math.min(...arcPoints.map(p => p[0])) - ARC.width, Math.min(...arcPoints.map(p => p[1])) - ARC.width,
                 Math.max(...arcPoints.map(p => p[0])) + ARC.width, Math.max(...arcPoints.map(p => p[1])) + ARC.width];

// The colour at a point of the picture: the balls over the arc over the background.
function colourAt(x, y) {
    for (let i = BALLS.length - 1; i >= 0; i--) {
        const b = BALLS[i];
        if ((x - b.centre[0]) ** 2 + (y - b.centre[1]) ** 2 <= b.radius * b.radius) return b.colour;
    }
    if (x >= ARC_BOX[0] && x <= ARC_BOX[2] && y >= ARC_BOX[1] && y <= ARC_BOX[3] && onArc(x, y)) return ARC.colour;
    return BACKGROUND;
}

// SIZE x SIZE RGB pixels of the picture: the picture's point `centre` in the
// middle, `scale` pixels a picture unit; each pixel the mean of 4 x 4 samples.
function draw(size, centre, scale) {
    const pixels = new Uint8Array(size * size * 3);
    const N = 4;
    for (let py = 0; py < size; py++) {
        for (let px = 0; px < size; px++) {
            const sum = [0, 0, 0];
            for (let sy = 0; sy < N; sy++) {
                for (let sx = 0; sx < N; sx++) {
                    const x = centre[0] + (px + (sx + 0.5) / N - size / 2) / scale;
                    const y = centre[1] + (py + (sy + 0.5) / N - size / 2) / scale;
                    const c = rgb(colourAt(x, y));
                    sum[0] += c[0]; sum[1] += c[1]; sum[2] += c[2];
                }
            }
            const at = (py * size + px) * 3;
            for (let k = 0; k < 3; k++) pixels[at + k] = Math.round(sum[k] / (N * N));
        }
    }
    return pixels;
}

const CRC_TABLE = Array.from({length: 256}, (_, n) => {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    return c >>> 0;
});
function crc32(bytes) {
    let c = 0xffffffff;
    for (const b of bytes) c = CRC_TABLE[(c ^ b) & 0xff] ^ (c >>> 8);
    return (c ^ 0xffffffff) >>> 0;
}
function chunk(type, data) {
    const body = Buffer.concat([Buffer.from(type, 'latin1'), data]);
    const length = Buffer.alloc(4), crc = Buffer.alloc(4);
    length.writeUInt32BE(data.length);
    crc.writeUInt32BE(crc32(body));
    return Buffer.concat([length, body, crc]);
}

// A PNG of SIZE x SIZE RGB pixels, 8 bits a channel, each row filtered by
// its difference to the pixel on its left.
function png(size, pixels) {
    const header = Buffer.alloc(13);
    header.writeUInt32BE(size, 0);
    header.writeUInt32BE(size, 4);
    header[8] = 8;   // bits a channel
    header[9] = 2;   // RGB
    const stride = size * 3;
    const rows = Buffer.alloc(size * (stride + 1));
    for (let y = 0; y < size; y++) {
        const at = y * (stride + 1);
        rows[at] = 1;
        for (let x = 0; x < stride; x++) {
            const left = x >= 3 ? pixels[y * stride + x - 3] : 0;
            rows[at + 1 + x] = (pixels[y * stride + x] - left) & 0xff;
        }
    }
    return Buffer.concat([Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
                          chunk('IHDR', header), chunk('IDAT', zlib.deflateSync(rows, {level: 9})),
                          chunk('IEND', Buffer.alloc(0))]);
}

// the picture's balls and arc lie within 30 units of this point, which the
// maskable icon puts in its middle
const MIDDLE = [32, 29];
const REACH = 30;
const whole = size => draw(size, [32, 32], size / 64);
// the reach of the picture on 36 % of the side: inside the mask's 40 % circle
const masked = size => draw(size, MIDDLE, size * 0.36 / REACH);

const folder = process.argv[2];
if (!folder) {
    console.error('usage: node tools/make-page-icons.mjs FOLDER');
    process.exit(2);
}
fs.mkdirSync(folder, {recursive: true});
const write = (name, data) => fs.writeFileSync(path.join(folder, name), data);
write('icon.svg', svg());
write('icon-192.png', png(192, whole(192)));
write('icon-512.png', png(512, whole(512)));
write('icon-maskable-512.png', png(512, masked(512)));
write('apple-touch-icon.png', png(180, whole(180)));
