// The page's diagram panel (loaded when a diagram is first asked for): the
// ladder or causal diagram of the pattern being animated, made by the
// program's own frame loop in a worker (kivo-diagram.js), and a tracker line
// at the beat the animation is at, moved with every picture presented, so
// that it stands still while paused and follows a slowed or sped animation.
'use strict';

var kivoDiagram = (function () {
    const $ = id => document.getElementById(id);
    const panel = $('diagram');
    const style = document.createElement('style');
    style.textContent = `
      #diagram { position: relative; flex: none; width: 19em; overflow-y: auto; background: #0c0c0c; color: #aaa;
                 border-left: 1px solid #333; font: 13px/1.4 system-ui, sans-serif; }
      #diagram .bar { position: sticky; top: 0; display: flex; gap: 0.4em; padding: 0.4em; background: #1a1a1a; }
      #diagram .bar button { padding: 0.2em 0.6em; }
      #diagram .bar button[aria-pressed="true"] { background: #ddd; color: #000; }
      /* the drawing's own colours are for paper: on the page's black */
      #diagram svg text { fill: #999; }
      #diagram svg .chars { fill: #e0e0e0; }
      #diagram svg .rail, #diagram svg .tick { stroke: #888; }
      #diagram svg .period { stroke: #555; }
      #diagram svg .point { fill: #eee; }
      #diagram svg .arrow { stroke: #ccc; }
      #diagram svg marker path { fill: #ccc; }
      #diagram .bar .hide { margin-left: auto; }
      #diagram svg { display: block; width: 100%; height: auto; }
      #diagram .state { padding: 0.6em; }
      @media (max-width: 700px), (max-height: 500px), (pointer: coarse) and (hover: none) {
        body:has(#diagram:not([hidden])) { grid-template-rows: auto auto auto 1fr; }
        #diagram { width: auto; max-height: 38dvh; }
        #diagram .bar button { min-height: 40px; }
      }
      /* a phone on its side: a column of its own beside the keys */
      @media (max-height: 500px) and (orientation: landscape) {
        body:has(#diagram:not([hidden])) { grid-template-columns: auto minmax(112px, 1fr) minmax(0, 13em); grid-template-rows: auto 1fr; }
        #diagram { grid-column: 3; grid-row: 1 / 3; max-height: 100dvh; }
      }`;
    document.head.appendChild(style);
    panel.innerHTML = '<div class="bar" role="toolbar" aria-label="Diagram">' +
        '<button type="button" data-view="ladder" aria-pressed="true">Ladder</button>' +
        '<button type="button" data-view="causal" aria-pressed="false">Causal</button>' +
        '<button type="button" class="hide" aria-label="hide the diagram">Hide</button></div>' +
        '<div class="drawing"></div><div class="state" role="status"></div>';
    const drawing = panel.querySelector('.drawing'), state = panel.querySelector('.state');

    let view = 'ladder';
    try {
        if (localStorage.getItem('kivo-diagram-view') === 'causal') view = 'causal';
    } catch (e) {
        // storage refused: ladder for this visit
    }
    let worker = null, asked = '', diagram = null, tracker = null, lastFrame = 0, graphics = false;

    // Where the tracker stands at a frame: beats from the drawing's top. The
    // animation repeats what the drawing shows, so any frame stands where the
    // same moment of the window does.
    function trackerBeat(frame) {
        const frames = diagram.beatFrames, first = frames[0], span = frames[frames.length - 1] - first;
        if (frames.length < 2 || span <= 0) return 0;
        const at = first + (((frame - first) % span) + span) % span;
        let k = 0;
        while (k + 2 < frames.length && frames[k + 1] <= at) k++;
        return k + (at - frames[k]) / (frames[k + 1] - frames[k]);
    }

    function place() {
        if (!tracker || !diagram) return;
        const beat = trackerBeat(lastFrame);
        const y = diagram.top + beat * diagram.beatHeight;
        tracker.setAttribute('y1', y);
        tracker.setAttribute('y2', y);
        tracker.setAttribute('visibility', graphics ? 'visible' : 'hidden');
        panel.dataset.beat = beat.toFixed(4);
        // the tracker stays in sight in a panel that scrolls
        if (graphics && panel.scrollHeight > panel.clientHeight) {
            const svg = drawing.firstElementChild;
            const scale = svg ? svg.getBoundingClientRect().height / svg.viewBox.baseVal.height : 1;
            const top = drawing.offsetTop + y * scale, bar = panel.firstElementChild.offsetHeight;
            if (top < panel.scrollTop + bar + 10 || top > panel.scrollTop + panel.clientHeight - 20)
                panel.scrollTop = Math.max(0, top - bar - (panel.clientHeight - bar) / 3);
        }
    }

    function draw() {
        for (const button of panel.querySelectorAll('[data-view]'))
            button.setAttribute('aria-pressed', button.dataset.view === view ? 'true' : 'false');
        drawing.textContent = '';
        tracker = null;
        if (!diagram) return;
        const parsed = new DOMParser().parseFromString(diagram[view], 'image/svg+xml');
        const svg = document.importNode(parsed.documentElement, true);
        drawing.appendChild(svg);
        tracker = svg.querySelector('#tracker');
        place();
    }

    function ask(query) {
        if (!query.includes('pattern=') || query === asked) return;
        asked = query;
        diagram = null;
        draw();
        state.textContent = 'Drawing the diagram\u2026';
        if (!worker) {
            worker = new Worker('kivo-diagram.js');
            worker.onmessage = event => {
                const answer = event.data;
                if (answer.query !== asked) return;  // a pattern shown since
                if (answer.diagram) {
                    diagram = answer.diagram;
                    // where the beats stand, for whoever reads the drawing
                    panel.dataset.firstBeat = diagram.firstBeat;
                    panel.dataset.period = diagram.period;
                    panel.dataset.beats = diagram.beatFrames.length - 1;
                    panel.dataset.top = diagram.top;
                    panel.dataset.beatHeight = diagram.beatHeight;
                    state.textContent = '';
                    draw();
                } else {
                    state.textContent = answer.error || 'The diagram could not be drawn.';
                }
            };
            worker.onerror = () => {
                worker = null;
                asked = '';
                state.textContent = 'The diagram could not be drawn.';
            };
        }
        worker.postMessage({query});
    }

    panel.addEventListener('click', event => {
        const button = event.target.closest('button');
        if (!button) return;
        kivoPage.afterClick(event);  // a click gives the keys back to the program
        if (button.classList.contains('hide')) {
            kivoPage.showDiagram(false);
            return;
        }
        view = button.dataset.view;
        try {
            localStorage.setItem('kivo-diagram-view', view);
        } catch (e) {
            // not kept
        }
        draw();
    });

    return {
        // the page's state when the panel is shown: the link of what is
        // animated, whether it is, and the picture's frame
        start(query, inGraphics, frame) {
            graphics = inGraphics;
            lastFrame = frame;
            ask(query);
            place();
        },
        showing(query) { ask(query); },
        graphics(on) {
            graphics = on;
            place();
        },
        frame(frame) {
            lastFrame = frame;
            place();
        },
        trackerBeat,
    };
})();
