// The worker's side of the page's GIF maker (joined to the front of
// kivo-gif.js): one job a message, {query, keys, seconds, scale, fourByThree};
// answers {progress} now and then, and at the end {gif} or {error}.
'use strict';

const kivoGifFont = fetch('font.dat').then(r => (r.ok ? r.arrayBuffer() : Promise.reject(new Error('font.dat did not load'))));
// kivo-gif.wasm missing or broken: every job is answered with that, none waits for ever
const kivoGifReady = new Promise((resolve, reject) => {
    Module['onRuntimeInitialized'] = resolve;
    Module['onAbort'] = () => reject(new Error('the GIF maker (kivo-gif.wasm) did not load'));
});
kivoGifReady.catch(() => {});

function kivoGifProgress(fraction) {
    postMessage({progress: Math.min(1, fraction)});
}

self.onmessage = async event => {
    const job = event.data;
    try {
        const font = new Uint8Array(await kivoGifFont);
        await kivoGifReady;
        const text = new TextEncoder().encode(job.query + '\0');
        const keys = Int32Array.from(job.keys.flat());
        const textAt = _malloc(text.length), fontAt = _malloc(font.length), keysAt = _malloc(keys.length * 4 + 4);
        HEAPU8.set(text, textAt);
        HEAPU8.set(font, fontAt);
        HEAP32.set(keys, keysAt >> 2);
        const refused = _kivo_gif_record(textAt, fontAt, keysAt, job.keys.length, job.seconds, job.scale, job.fourByThree ? 1 : 0);
        _free(textAt);
        _free(fontAt);
        _free(keysAt);
        const at = _kivo_gif_output(), size = _kivo_gif_output_size();
        if (refused) {
            postMessage({error: new TextDecoder().decode(HEAPU8.subarray(at, at + size))});
        } else {
            const gif = HEAPU8.slice(at, at + size);
            postMessage({gif}, [gif.buffer]);
        }
    } catch (error) {
        postMessage({error: String(error && error.message || error)});
    }
};
