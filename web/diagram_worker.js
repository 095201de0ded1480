// The worker's side of the page's diagram maker (joined to the front of
// kivo-diagram.js): one job a message, {query}; answers {diagram} (the two
// drawings and where the beats stand) or {error}.
'use strict';

const kivoDiagramReady = new Promise((resolve, reject) => {
    Module['onRuntimeInitialized'] = resolve;
    Module['onAbort'] = () => reject(new Error('the diagram maker (kivo-diagram.wasm) did not load'));
});
kivoDiagramReady.catch(() => {});

self.onmessage = async event => {
    const job = event.data;
    try {
        await kivoDiagramReady;
        const text = new TextEncoder().encode(job.query + '\0');
        const textAt = _malloc(text.length);
        HEAPU8.set(text, textAt);
        const refused = _kivo_diagram_make(textAt);
        _free(textAt);
        const at = _kivo_diagram_output(), size = _kivo_diagram_output_size();
        const answer = new TextDecoder().decode(HEAPU8.subarray(at, at + size));
        postMessage(refused ? {query: job.query, error: answer} : {query: job.query, diagram: JSON.parse(answer)});
    } catch (error) {
        postMessage({query: job.query, error: String(error && error.message || error)});
    }
};
