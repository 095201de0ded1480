// A GIF decoder for the browser tests: every frame as the whole picture shown
// after it (palette indices resolved to RGB, frames kept under the next as
// their disposal says), with its delay in centiseconds.
export function decodeGif(bytes) {
    let at = 0;
    const byte = () => bytes[at++];
    const word = () => { const v = bytes[at] | bytes[at + 1] << 8; at += 2; return v; };
    const signature = String.fromCharCode(...bytes.subarray(0, 6));
    if (signature !== 'GIF89a' && signature !== 'GIF87a') throw new Error(`not a GIF: ${signature}`);
    at = 6;
    const width = word(), height = word(), packed = byte();
    at += 2;
    const readTable = size => { const t = bytes.slice(at, at + 3 * size); at += 3 * size; return t; };
    const globalTable = packed & 0x80 ? readTable(2 << (packed & 7)) : null;
    const canvas = new Uint8Array(width * height * 3);
    const frames = [];
    let delay = 0, disposal = 0, loops = null;
    const subBlocks = () => {
        const parts = [];
        for (let size; (size = byte()) !== 0; at += size) parts.push(bytes.subarray(at, at + size));
        const all = new Uint8Array(parts.reduce((n, p) => n + p.length, 0));
        let o = 0;
        for (const p of parts) { all.set(p, o); o += p.length; }
        return all;
    };
    for (;;) {
        const introducer = byte();
        if (introducer === 0x3B) break;
        if (introducer === 0x21) {
            const label = byte();
            const data = subBlocks();
            if (label === 0xF9) {
                disposal = (data[0] >> 2) & 7;
                delay = data[1] | data[2] << 8;
            } else if (label === 0xFF && String.fromCharCode(...data.subarray(0, 11)) === 'NETSCAPE2.0') {
                loops = data[12] | data[13] << 8;
            }
            continue;
        }
        if (introducer !== 0x2C) throw new Error(`bad block ${introducer} at ${at - 1}`);
        const left = word(), top = word(), w = word(), h = word(), flags = byte();
        const table = flags & 0x80 ? readTable(2 << (flags & 7)) : globalTable;
        if (flags & 0x40) throw new Error('interlaced frames are not expected');
        const pixels = lzwDecode(byte(), subBlocks(), w * h);
        const before = disposal === 3 ? canvas.slice() : null;
        for (let y = 0; y < h; y++) {
            for (let x = 0; x < w; x++) {
                const c = pixels[y * w + x], o = ((top + y) * width + left + x) * 3;
                canvas[o] = table[c * 3]; canvas[o + 1] = table[c * 3 + 1]; canvas[o + 2] = table[c * 3 + 2];
            }
        }
        frames.push({rgb: canvas.slice(), delay});
        if (before) canvas.set(before);
        else if (disposal === 2) {
            for (let y = 0; y < h; y++) canvas.fill(0, ((top + y) * width + left) * 3, ((top + y) * width + left + w) * 3);
        }
        delay = 0;
        disposal = 0;
    }
    return {width, height, loops, frames};
}

function lzwDecode(minSize, data, count) {
    const clear = 1 << minSize, end = clear + 1;
    const out = new Uint8Array(count);
    let n = 0, size = minSize + 1, next = end + 1, previous = -1;
    const prefix = new Int32Array(4096), suffix = new Uint8Array(4096), first = new Uint8Array(4096);
    for (let i = 0; i < clear; i++) { prefix[i] = -1; suffix[i] = i; first[i] = i; }
    const stack = new Uint8Array(4096);
    let bits = 0, held = 0, pos = 0;
    for (;;) {
        while (held < size && pos < data.length) { bits |= data[pos++] << held; held += 8; }
        if (held < size) break;
        const code = bits & ((1 << size) - 1);
        bits >>>= size;
        held -= size;
        if (code === clear) { size = minSize + 1; next = end + 1; previous = -1; continue; }
        if (code === end) break;
        let c = code, top = 0;
        if (code >= next) {
            if (code > next || previous < 0) throw new Error('bad LZW code');
            stack[top++] = first[previous];
            c = previous;
        }
        while (c >= 0) { stack[top++] = suffix[c]; c = prefix[c]; }
        while (top > 0 && n < count) out[n++] = stack[--top];
        if (previous >= 0 && next < 4096) {
            prefix[next] = previous;
            suffix[next] = first[code < next ? code : previous];
            first[next] = first[previous];
            next++;
            if (next === 1 << size && size < 12) size++;
        }
        previous = code;
    }
    if (n !== count) throw new Error(`${n} of ${count} pixels decoded`);
    return out;
}
