// The page's side of the browser host (joined to the front of kivo.js): the
// console grid, the canvas, keys, Web Audio and the waits. The browser
// tests' copy of the page adds web/page_test_hooks.js after it.
// The program's side is hosts/web/web_platform.cpp.
'use strict';

var kivoPage = (function () {
    const WIDTH = 320, HEIGHT = 200;
    // the address the page came from, as the browser keeps its copy of it
    const startAddress = location.href;
    // The notation chosen last, kept by the browser for the page: a link
    // that names none opens in it (the address then holds it, for the program
    // to read as a link's)
    try {
        const query = new URLSearchParams(location.search);
        if (!query.has('notation') && localStorage.getItem('kivo-notation') === 'standard' && location.protocol !== 'file:') {
            query.set('notation', 'standard');
            history.replaceState(history.state, '', location.pathname + '?' + query + location.hash);
        }
    } catch (e) {
        // no storage: the plain address opens in the program's own notation
    }
    const font = fetch('font.dat').then(r => (r.ok ? r.arrayBuffer() : null)).catch(() => null);
    const $ = id => document.getElementById(id);
    let ready = false;
    let inGraphics = false;
    let waiter = null, waitTimer = 0;
    let context = null, image = null;
    let audio = null, nextToneTime = 0;

    // What the page shows and sounds, as it shows it (the browser tests and
    // the benchmarks read it through their copy of the page).
    const seen = {
        ready: false,
        screen: '',              // the console as 25 lines of text
        cursor: [0, 0],          // row, column
        graphics: false,
        presented: 0,            // pictures presented in this animation
        frame: 0,                // the frame number of the picture on the canvas
        presentTimes: [],        // performance.now() of each presentation (the last 2000)
        tones: [],               // [frame, hz] of every throw tone (the last 10000 to 20000)
        played: [],              // [samples, peak, start s, end s] of every tone sent to Web Audio (the last 200)
        paused: false,
        failed: false,           // the program could not be loaded or started
        promptTime: 0,           // performance.now() when the help screen's prompt first showed
        said: '',                // what the live region was last given to read out
        held: false,             // a held picture is on the canvas
        gif: null,               // the last GIF made, its bytes
        get keys() { return shownKeys; },  // [frame, code] of each key the animation was given
    };

    function wake() {
        if (!waiter) return;
        const done = waiter;
        waiter = null;
        clearTimeout(waitTimer);
        done();
    }

    // a browser without full screen for a page's element (a phone's) leaves
    // the switch doing nothing; on a small screen the whole page goes full
    // screen, so that the touch keys stay
    // (the compact layout: the style sheet says when)
    const compact = () => getComputedStyle(document.documentElement).getPropertyValue('--compact').trim() === '1';
    function toggleFullscreen() {
        const element = compact() ? document.documentElement : $('screen');
        if (document.fullscreenElement) {
            if (document.exitFullscreen) document.exitFullscreen().catch(() => {});
        } else if (element.requestFullscreen) {
            element.requestFullscreen().catch(() => {});
        }
    }

    // Browsers let a page sound only after the user acted on it.
    function startAudio() {
        if (!audio) {
            const Context = window.AudioContext || window.webkitAudioContext;
            if (!Context) return;
            try {
                audio = new Context({latencyHint: 'interactive'});
            } catch (e) {
                audio = null;
                return;
            }
        }
        if (!inGraphics || seen.paused) quiet();
        else sound();
    }

    // The animation sounds while it runs in a tab that is shown.
    function sound() {
        if (audio && audio.state === 'suspended' && inGraphics && !seen.paused && !document.hidden)
            audio.resume().catch(() => {});
    }

    // Nothing sounds at the prompt or while held: the audio device is let go
    // of (a running one wakes the page hundreds of times a second) until the
    // next tone.
    function quiet() {
        // also one still starting, which would run on once started
        if (audio && audio.state !== 'closed') audio.suspend().catch(() => {});
    }

    // The program takes the keys while it has the focus: the text screen
    // and the picture (focused at the start and by a click on them), the
    // phone's text field, or nothing of the page focused. Tab and Shift+Tab
    // go through the page's controls, each of which takes its own keys;
    // Esc in one of them gives the keys back to the program.
    const programFocused = () => {
        const focused = document.activeElement;
        return !focused || focused === document.body || focused === $('screen') || focused === $('type');
    };
    function focusProgram() {
        // on a phone its text field at the prompt, which opens the keyboard
        const field = $('type');
        if (compact() && !inGraphics && getComputedStyle($('typing')).display !== 'none') field.focus({preventScroll: true});
        else $('screen').focus({preventScroll: true});
    }
    // a control clicked or tapped gives the keys back to the program; one
    // worked by the keyboard keeps the focus
    function afterClick(event) {
        if (event.detail > 0) focusProgram();
    }
    function keyDown(event) {
        stirBlink();
        if (event.isComposing || event.key === 'Unidentified' || event.key === 'Process') return;
        startAudio();
        const plain = !event.ctrlKey && !event.altKey && !event.metaKey;
        if (event.altKey && event.key === 'Enter') {
            event.preventDefault();
            if (!event.repeat) toggleFullscreen();
            return;
        }
        if (!programFocused()) {
            if (plain && event.key === 'Escape') {
                event.preventDefault();
                focusProgram();
            }
            return;
        }
        if (plain && event.key === 'Tab') return;
        if (!ready) return;
        if (inGraphics && plain && (event.key === 'f' || event.key === 'F')) {
            if (!event.repeat) toggleFullscreen();
        }
        const written = new TextEncoder().encodeInto(event.key, HEAPU8.subarray(keyText, keyText + 31)).written;
        const mods = (event.ctrlKey ? 1 : 0) | (event.altKey ? 2 : 0) | (event.metaKey ? 4 : 0);
        if (_kivo_key(written, mods, event.repeat ? 1 : 0)) event.preventDefault();
        wake();
    }

    // A key from the page's own controls (the text field, the touch keys),
    // given to the program as the same key typed.
    function sendKey(name) {
        stirBlink();
        if (!ready) return;
        startAudio();
        const written = new TextEncoder().encodeInto(name, HEAPU8.subarray(keyText, keyText + 31)).written;
        _kivo_key(written, 0, 0);
        wake();
    }

    // The cursor blinks at the text screen's rate by this timer, which
    // repaints its one cell: a compositor animation would keep the page
    // drawing all the time. Each blink costs the browser a few frames, so,
    // as desktop text fields do, the cursor stops blinking and stays lit
    // once nothing has been typed or shown for a while; a key, a touch, a
    // change on the screen or coming back to the page sets it going again.
    const blinkMs = 535;
    let blinkTimer = 0, blinkOn = true, blinking = false, stirred = 0;
    function blinkStep() {
        if (blinkOn && performance.now() - stirred >= api.blinkRestMs) {
            clearInterval(blinkTimer);  // at rest, lit
            blinkTimer = 0;
            return;
        }
        blinkOn = !blinkOn;
        $('cursor').style.visibility = blinkOn ? '' : 'hidden';
    }
    function blink(run) {
        clearInterval(blinkTimer);
        blinkTimer = 0;
        blinkOn = true;
        blinking = run;
        $('cursor').style.visibility = '';
        stirred = performance.now();
        if (run && !stillMotion()) blinkTimer = setInterval(blinkStep, blinkMs);
    }
    // under reduced motion the cursor does not blink, lit all the time
    function stillMotion() {
        return window.matchMedia && matchMedia('(prefers-reduced-motion: reduce)').matches;
    }
    function stirBlink() {
        stirred = performance.now();
        if (blinking && !blinkTimer && !stillMotion()) blinkTimer = setInterval(blinkStep, blinkMs);
    }

    // On a phone in portrait, narrower than the 80 columns at the least size
    // of its characters, the text screen's lines wrap to the screen's width
    // (their blanks at the end left out) instead of running off its side; the
    // cursor is put on the character it stands on.
    let shownScreen = null;
    function wrapsLines() {
        if (!compact() || !matchMedia('(orientation: portrait)').matches) return false;
        const size = parseFloat(getComputedStyle($('text')).fontSize);
        return $('screen').clientWidth < size * 0.61 * 80 + 8;
    }
    function placeWrapped(text, row, column) {
        document.body.classList.add('wrap');
        const rows = text.split('\n').map(line => line.trimEnd());
        // the cursor's row as far as the cursor, and nothing after the last row written
        rows[row] = (text.split('\n')[row] || '').slice(0, column + 1).padEnd(column + 1, ' ');
        let last = rows.length - 1;
        while (last > row && rows[last] === '') last--;
        const shown = rows.slice(0, last + 1).join('\n');
        const screen = $('console');
        screen.textContent = shown;
        let offset = column;
        for (let i = 0; i < row; i++) offset += rows[i].length + 1;
        const node = screen.firstChild;
        const cursor = $('cursor');
        if (!node) return;
        const range = document.createRange();
        range.setStart(node, Math.min(offset, shown.length - 1));
        range.setEnd(node, Math.min(offset + 1, shown.length));
        const at = range.getClientRects()[0];
        if (!at) return;
        const base = $('text').getBoundingClientRect();
        const lineTop = parseFloat(getComputedStyle($('text')).fontSize) * 0.125;
        cursor.style.left = (at.left - base.left) + 'px';
        cursor.style.top = (at.top - base.top - lineTop) + 'px';
    }
    window.addEventListener('resize', () => { if (shownScreen) api.showConsole(...shownScreen); });

    // What a screen reader is to read out: the lines the program has just
    // written (a question, a refusal, the warning, the farewell), not the
    // echo of what is typed, and what the page itself says.
    let saidRows = [];
    function say(text) {
        seen.said = text;
        const region = $('said');
        // the same words again are read again
        region.textContent = '';
        setTimeout(() => { region.textContent = text; }, 20);
    }
    function sayNewLines(text, cursorRow) {
        const rows = text.split('\n').map(row => row.trimEnd());
        const fresh = rows.filter((line, i) => {
            const before = saidRows[i] || '';
            if (line === before || line === '') return false;
            // typing or editing at the cursor's row: what was there grows or shrinks
            return !(i === cursorRow && before !== '' && (line.startsWith(before) || before.startsWith(line)));
        });
        saidRows = rows;
        if (fresh.length) say(fresh.join('\n'));
    }

    // The address shows the pattern while it animates (replaced in place, so
    // Back does not walk through every pattern), the plain page at the prompt.
    // The jugglers' notation, when chosen, stays in the address either way.
    let shownQuery = '', shownBase = '', shownKeys = [];
    // the pattern and its answers, and what the animation shows differently from its start
    let shownPattern = '', shownLook = '';
    const pageTitle = document.title;
    // the program says which notation it reads (the link's, the one kept, the switch's)
    let notationQuery = '';
    // the hands' switch, as the link gave it or as chosen since
    let figureQuery = '';
    function showAddress(query) {
        shownBase = query;
        if (notationQuery) query = query ? `${query}&${notationQuery}` : `?${notationQuery}`;
        if (figureQuery) query = query ? `${query}&${figureQuery}` : `?${figureQuery}`;
        shownQuery = query;
        try {
            // one clean form: the query alone, the link's own fragment dropped
            history.replaceState(history.state, '', location.pathname + query);
        } catch (e) {
            // an address the browser will not change (a page opened as a file)
        }
        $('savegif').disabled = !query.includes('pattern=') || gifBusy;
    }

    // Copy link, and the system's share sheet where the browser has one; a
    // clipboard that refuses leaves the link shown, chosen, to copy by hand
    // (an installed app has no address bar)
    function copyLink() {
        const address = location.href;
        const field = $('linkfield');
        const done = ok => {
            $('copied').textContent = ok ? 'Copied' : 'Copy the link from here:';
            field.hidden = ok;
            if (!ok) {
                field.value = address;
                field.focus();
                field.select();
            }
        };
        if (navigator.clipboard && navigator.clipboard.writeText) {
            navigator.clipboard.writeText(address).then(() => done(true), () => done(false));
        } else {
            done(false);
        }
    }
    function share() {
        navigator.share({title: document.title, url: location.href}).catch(() => {});
    }

    // The GIF: made by the program's own frame loop in a worker (kivo-gif.js,
    // loaded at the first GIF), from the first frame with the keys given so
    // far at their frames, as kivo-export records it.
    let gifWorker = null, gifBusy = false;
    function saveGif() {
        if (!shownQuery.includes('pattern=') || gifBusy) return;
        // a length from 1 to 60 s; another is mended in the field and said so
        const field = $('gifseconds');
        const asked = Number(field.value);
        const seconds = Number.isFinite(asked) && field.value.trim() !== '' ? Math.min(60, Math.max(1, Math.round(asked))) : 5;
        const mended = String(seconds) !== field.value.trim();
        field.value = String(seconds);
        const job = {query: shownQuery, keys: shownKeys.slice(), seconds,
                     scale: Number($('gifscale').value), fourByThree: $('gifaspect').value === '4:3'};
        const name = 'kivo-' + (new URLSearchParams(shownQuery).get('pattern') || 'pattern').replace(/[^\w.+!-]/g, '_') + '.gif';
        if (!gifWorker) gifWorker = new Worker('kivo-gif.js');
        gifBusy = true;
        $('savegif').disabled = true;
        const progress = $('gifprogress');
        progress.hidden = false;
        progress.value = 0;
        $('gifstate').textContent = (mended ? `A GIF is 1 to 60 s long: ${seconds} s. ` : '') + 'Making the GIF\u2026';
        const finish = text => {
            if (mended) text = `A GIF is 1 to 60 s long: ${seconds} s. ` + text;
            gifBusy = false;
            progress.hidden = true;
            $('gifstate').textContent = text;
            $('savegif').disabled = !shownQuery.includes('pattern=');
        };
        gifWorker.onmessage = event => {
            const answer = event.data;
            if ('progress' in answer) {
                progress.value = answer.progress;
            } else if (answer.gif) {
                seen.gif = answer.gif;
                const link = document.createElement('a');
                link.href = URL.createObjectURL(new Blob([answer.gif], {type: 'image/gif'}));
                link.download = name;
                link.click();
                setTimeout(() => URL.revokeObjectURL(link.href), 60000);
                finish(`${name}, ${Math.round(answer.gif.length / 1024)} KB`);
            } else {
                finish(answer.error || 'The GIF could not be made.');
            }
        };
        gifWorker.onerror = () => { gifWorker = null; finish('The GIF could not be made.'); };
        gifWorker.postMessage(job);
    }

    // The text field (it opens a phone's keyboard): its keys are the
    // program's as typed. Keys with a name arrive as key events; what an
    // on-screen keyboard inserts arrives as input, given character by
    // character. The field keeps one blank, so that a Backspace always has
    // something to take.
    function setUpTyping() {
        const field = $('type');
        const reset = () => { field.value = ' '; field.setSelectionRange(1, 1); };
        const typed = () => {
            for (const ch of field.value.startsWith(' ') ? field.value.slice(1) : field.value) sendKey(ch);
            reset();
        };
        field.addEventListener('input', event => {
            if (event.isComposing) return;
            if ((event.inputType || '').startsWith('delete') || field.value === '') {
                sendKey('Backspace');
                reset();
            } else {
                typed();
            }
        });
        field.addEventListener('compositionend', typed);
        $('typing').addEventListener('submit', event => {
            event.preventDefault();
            sendKey('Enter');
            if (event.submitter) field.focus();
        });
        // the line's keys: what the arrow keys do, the field keeping the keyboard open
        for (const button of $('lineKeys').querySelectorAll('button')) {
            button.addEventListener('pointerdown', event => event.preventDefault());
            button.addEventListener('click', () => {
                sendKey(button.dataset.line);
                if (document.activeElement !== field && compact()) field.focus({preventScroll: true});
            });
        }
        // a tap on the text screen opens the keyboard
        $('text').addEventListener('click', () => field.focus());
    }

    const resumes = [];
    const resumeChannel = new MessageChannel();
    const resumePort = resumeChannel.port2;
    resumeChannel.port1.onmessage = () => { const resume = resumes.shift(); if (resume) resume(); };

    let keyText = 0;
    let started;
    const running = new Promise(resolve => { started = resolve; });
    Module['onRuntimeInitialized'] = function () {
        started();
        keyText = _kivo_key_text();
        if (api.beforeStart) api.beforeStart();
        ready = seen.ready = true;
        seen.failed = false;
        if (document.hidden) _kivo_hidden(1);
        $('cursor').style.display = '';
        blink(!inGraphics);
    };

    // The program could not be loaded or started (kivo.wasm missing, the page
    // opened as a file, which browsers let fetch nothing): say so on the text
    // screen instead of leaving it black.
    function cannotStart() {
        showFailure('KIVO could not start: kivo.wasm did not load.\n' +
                    'Open the page from a web server, with kivo.wasm beside index.html.');
    }
    // A program that loaded and then failed did load: it says what stopped it.
    function aborted(what) {
        if (!ready) {
            cannotStart();
            return;
        }
        showFailure('KIVO stopped: ' + String(what) + '.\nReload the page to start it again.');
    }
    function showFailure(text) {
        ready = seen.ready = false;
        seen.failed = true;
        const show = () => {
            document.body.classList.remove('graphics');
            seen.screen = text;
            $('console').textContent = text;
            say(text);
            $('cursor').style.display = 'none';
            blink(false);
        };
        if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', show);
        else show();
    }
    Module['onAbort'] = aborted;
    // a page opened as a file may fetch nothing, and its refused fetch ends in no abort
    if (location.protocol === 'file:') cannotStart();

    // A hidden tab holds the animation where it stands and sounds nothing;
    // shown again, it goes on from that picture, frame and key. The cursor
    // does not blink meanwhile.
    function visibility() {
        const hidden = document.hidden;
        if (ready) _kivo_hidden(hidden ? 1 : 0);
        if (hidden) {
            quiet();
            clearInterval(blinkTimer);
            blinkTimer = 0;
        } else {
            sound();
            stirBlink();
        }
        wake();
    }
    document.addEventListener('visibilitychange', visibility);

    window.addEventListener('keydown', keyDown, true);
    window.addEventListener('pointerdown', stirBlink, true);
    window.addEventListener('focus', stirBlink);
    // A link to this page that differs only after its '#' (the address edited,
    // a shared link followed in the same tab) loads no new page: start again
    // from it, as a link opened afresh would.
    // While a pattern animates the address holds it as a query, which would
    // win over the new fragment: the fragment alone is the new link.
    window.addEventListener('hashchange', () => {
        if (location.search && location.hash.length > 1) location.replace(location.pathname + location.hash);
        else location.reload();
    });
    window.addEventListener('pointerdown', startAudio, true);
    // The diagram panel: its code (diagram.js) loads when it is first shown;
    // shown or hidden as the switch says, remembered by the browser.
    let diagramLoaded = false, shownFrame = 0;
    function showDiagram(on) {
        $('showdiagram').checked = on;
        $('diagram').hidden = !on;
        try {
            localStorage.setItem('kivo-diagram', on ? '1' : '0');
        } catch (e) {
            // not kept
        }
        if (!on || diagramLoaded) return;
        diagramLoaded = true;
        const script = document.createElement('script');
        script.src = 'diagram.js';
        script.onload = () => kivoDiagram.start(shownQuery, inGraphics, shownFrame);
        document.head.appendChild(script);
    }

    function setUp() {
        const canvas = $('picture');
        context = canvas.getContext('2d', {alpha: false});
        image = context.createImageData(WIDTH, HEIGHT);
        // the switch starts the program again at once in the other notation,
        // the line kept, and is kept for the next visit
        const notation = $('notation');
        notation.addEventListener('change', () => {
            if (!ready) {
                notation.checked = !notation.checked;
                return;
            }
            try {
                localStorage.setItem('kivo-notation', notation.checked ? 'standard' : 'kivo');
            } catch (e) {
                // not kept
            }
            api.otherReads('', 0);
            _kivo_notation(notation.checked ? 1 : 0);
            wake();
        });
        // the hands' switch takes effect at the next frame and stays in the link
        const figure = $('figure');
        const linked = new URLSearchParams(location.search).get('figure');
        if (linked === 'hands' || linked === 'juggler') {
            figure.value = linked;
            figureQuery = `figure=${linked}`;
        }
        figure.addEventListener('change', () => {
            figureQuery = figure.value ? `figure=${figure.value}` : '';
            if (ready) _kivo_figure(figure.selectedIndex);
            showAddress(shownBase);
            wake();
        });
        $('offerswitch').addEventListener('click', event => {
            notation.checked = !notation.checked;
            notation.dispatchEvent(new Event('change'));
            afterClick(event);
        });
        // the button gives the focus back at once: keys stay the program's
        $('fullscreen').addEventListener('click', event => {
            afterClick(event);
            startAudio();
            toggleFullscreen();
        });
        for (const button of $('touch').querySelectorAll('button')) {
            button.addEventListener('click', event => {
                afterClick(event);
                if (button.dataset.key === 'full') {
                    startAudio();
                    toggleFullscreen();
                } else {
                    sendKey(button.dataset.key);
                }
            });
        }
        $('copylink').addEventListener('click', event => { afterClick(event); copyLink(); });
        $('showdiagram').addEventListener('click', afterClick);
        $('showdiagram').addEventListener('change', event => showDiagram(event.currentTarget.checked));
        try {
            if (localStorage.getItem('kivo-diagram') === '1') showDiagram(true);
        } catch (e) {
            // storage refused: hidden
        }
        if (navigator.share) {
            $('share').hidden = false;
            $('share').addEventListener('click', event => { afterClick(event); share(); });
        }
        $('savegif').addEventListener('click', event => { afterClick(event); saveGif(); });
        // a named pattern starts as a link with only its pattern would: the
        // one picked from the list, or, by the keyboard, the one the arrows
        // came to when Enter is pressed
        const presets = $('presets');
        let arrowed = false;
        const startPreset = () => {
            // (one of the jugglers' notation with its notation)
            const chosen = presets.selectedOptions[0];
            const notation = chosen && chosen.dataset.notation ? '&notation=' + chosen.dataset.notation : '';
            if (presets.value) location.assign(location.pathname + '?pattern=' + encodeURIComponent(presets.value) + notation);
        };
        presets.addEventListener('keydown', event => {
            if (event.key === 'Enter') startPreset();
            else if (event.key !== 'Tab' && event.key !== 'Escape') arrowed = true;
        });
        presets.addEventListener('change', () => {
            if (!arrowed) startPreset();
            arrowed = false;
        });
        presets.addEventListener('blur', () => { arrowed = false; });
        // the program has the keys from the start
        $('screen').focus({preventScroll: true});
        setUpTyping();
    }
    if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', setUp);
    else setUp();
    // offline after one visit
    if ('serviceWorker' in navigator && location.protocol !== 'file:') {
        // (and a new build looked for at each load: its worker takes over for the
        // next), once the start files are here: a first visit's worker takes
        // them from the browser's cache, the page by the address it came from
        navigator.serviceWorker.onmessage = event => event.source.postMessage(startAddress);
        window.addEventListener('load', () => {
            Promise.all([running, font])
                .then(() => navigator.serviceWorker.register('sw.js', {updateViaCache: 'none'}))
                .then(registration => navigator.serviceWorker.controller && registration.update()).catch(() => {});
        });
    }

    const api = {
        seen,
        // the cursor's rest after the last key or change, in ms
        blinkRestMs: 10000,
        // called once the program is loaded, before it starts
        beforeStart: null,
        wake,
        held(on) { seen.held = on; },
        showConsole(text, row, column) {
            seen.screen = text;
            seen.cursor = [row, column];
            sayNewLines(text, row);
            stirBlink();
            shownScreen = [text, row, column];
            const cursor = $('cursor');
            if (wrapsLines()) {
                placeWrapped(text, row, column);
            } else {
                document.body.classList.remove('wrap');
                $('console').textContent = text;
                cursor.style.top = row * 1.25 + 'em';
                cursor.style.left = column + 'ch';
            }
            // a screen that is scrolled (a phone's) keeps the cursor in sight
            const box = $('screen');
            if (box.scrollWidth > box.clientWidth || box.scrollHeight > box.clientHeight) {
                const x = cursor.offsetLeft, y = cursor.offsetTop;
                if (x < box.scrollLeft || x + 2 * cursor.offsetWidth > box.scrollLeft + box.clientWidth)
                    box.scrollLeft = Math.max(0, x - box.clientWidth / 2);
                if (y < box.scrollTop || y + 20 > box.scrollTop + box.clientHeight)
                    box.scrollTop = Math.max(0, y - box.clientHeight / 2);
            }
            if (!seen.promptTime && text.indexOf('KIVO-Siteswap :') >= 0) seen.promptTime = performance.now();
        },
        graphics(on) {
            inGraphics = seen.graphics = on;
            document.body.classList.toggle('graphics', on);
            if (window.kivoDiagram) kivoDiagram.graphics(on);
            blink(!on);
            if (on) {
                seen.presented = 0;
                seen.frame = 0;
                seen.presentTimes = [];
                shownKeys = [];
                sound();
            } else {
                if (document.fullscreenElement && document.exitFullscreen) document.exitFullscreen().catch(() => {});
                quiet();
            }
        },
        present(rgba, frame) {
            image.data.set(HEAPU8.subarray(rgba, rgba + WIDTH * HEIGHT * 4));
            context.putImageData(image, 0, 0);
            seen.presented++;
            seen.frame = shownFrame = frame;
            if (window.kivoDiagram) kivoDiagram.frame(frame);
            seen.presentTimes.push(performance.now());
            if (seen.presentTimes.length > 2000) seen.presentTimes.splice(0, 1000);
        },
        paused(on) {
            if (on !== seen.paused && inGraphics) say(on ? 'Paused' : 'Going on');
            seen.paused = on;
            document.body.classList.toggle('paused', on);
            document.querySelector('#touch [data-key="Pause"]').textContent = on ? 'Go on' : 'Pause';
            if (on) quiet();
            else sound();
        },
        // after the farewell: a key starts the program again (1), or it started (0)
        farewell(on) {
            $('again').hidden = !on;
            if (on) say('Any key starts KIVO again.');
        },
        // the notation the program reads in
        notation(standard) {
            $('notation').checked = standard;
            notationQuery = standard ? 'notation=standard' : '';
            showAddress(shownBase);
        },
        // a pattern the program refused that the other notation reads: say so
        // beside the switch, with a button that turns it (which 1: the
        // jugglers' notation reads it, 2: the program's own; 0: nothing to say)
        otherReads(pattern, which) {
            const offer = $('notationoffer');
            offer.hidden = which === 0;
            $('offertext').textContent = which === 1 ? `${pattern} is written in the jugglers' notation.`
                : which === 2 ? `${pattern} is written in KIVO's own notation.` : '';
            $('offerswitch').textContent = which === 1 ? 'Read it as jugglers write it' : 'Read it in KIVO\'s own';
        },
        // the animation's switches as they stand: the touch keys' pressed states
        state(sound, line, dots, hidden, speed, delay, zoom) {
            // the link holds what differs from the start, as a link opens it
            let look = '';
            if (speed !== 2 || delay !== 0) look += `&speed=${speed}` + (delay ? `&delay=${delay}` : '');
            if (zoom) look += `&zoom=${zoom}`;
            if (dots) look += '&style=dots';
            if (!line) look += '&line=off';
            if (!sound) look += '&sound=off';
            let hide = '';
            for (let ball = 1; ball <= 9; ball++) if (hidden & (1 << ball)) hide += ball;
            if (hide) look += `&hide=${hide}`;
            if (look !== shownLook && shownPattern) {
                shownLook = look;
                showAddress(shownPattern + look);
            }
            const press = (key, on) => document.querySelector(`#touch [data-key="${key}"]`).setAttribute('aria-pressed', String(on));
            press('s', sound);
            press('l', line);
            press('p', dots);
            for (let ball = 1; ball <= 9; ball++) {
                const shown = !(hidden & (1 << ball));
                press(String(ball), shown);
                document.querySelector(`#touch [data-key="${ball}"]`).setAttribute('aria-label', `${ball} ball ${shown ? 'shown' : 'hidden'}`);
            }
        },
        showing(pattern, balls, left) {
            if (pattern) say(`${pattern} juggles with ${balls} balls. Space goes back to the prompt.`);
            shownPattern = pattern ? `?pattern=${encodeURIComponent(pattern)}&balls=${balls}&left=${left}` : '';
            shownLook = '';
            document.title = pattern ? `${pattern} \u2013 ${pageTitle}` : pageTitle;
            showAddress(shownPattern);
            if (window.kivoDiagram) kivoDiagram.showing(shownQuery);
        },
        keyUsed(frame, code) {
            shownKeys.push([frame, code]);
        },
        audioRate() {
            return audio && audio.state === 'running' ? audio.sampleRate : 0;
        },
        tone(samples, count, frame, hz) {
            seen.tones.push([frame, hz]);
            if (seen.tones.length > 20000) seen.tones.splice(0, 10000);
            if (!audio || count <= 0) return;
            sound();
            const buffer = audio.createBuffer(1, count, audio.sampleRate);
            const wave = HEAPF32.subarray(samples >> 2, (samples >> 2) + count);
            buffer.copyToChannel(wave, 0);
            const source = audio.createBufferSource();
            source.buffer = buffer;
            source.connect(audio.destination);
            // one after the other, each from its first sample, a moment after it was asked
            const at = Math.max(audio.currentTime + 0.02, nextToneTime);
            source.start(at);
            nextToneTime = at + count / audio.sampleRate;
            let peak = 0;
            for (let i = 0; i < count; i++) peak = Math.max(peak, Math.abs(wave[i]));
            seen.played.push([count, peak, at, nextToneTime]);
            if (seen.played.length > 200) seen.played.shift();
        },
        wait(ms) {
            return new Promise(resolve => {
                waiter = resolve;
                if (ms >= 0) waitTimer = setTimeout(wake, ms);
            });
        },
        // The timer hands over to a message, so the program goes on outside
        // the timer's task: a timer set from a timer's task is delayed by at
        // least 4 ms once such tasks nest, and the frames' waits would.
        sleep(ms) {
            return new Promise(resolve => {
                setTimeout(() => {
                    resumes.push(resolve);
                    resumePort.postMessage(0);
                }, ms);
            });
        },
        // the pattern prompt's history, kept by the browser for this page
        // as UTF-8 into the program's `size` bytes at `out`: a longer history's
        // newest whole lines that fit; the bytes written
        loadHistory(out, size) {
            let text = '';
            try {
                text = localStorage.getItem('kivo-history') || '';
            } catch (e) {
                // storage refused: a history for this visit only
            }
            let bytes = new TextEncoder().encode(text);
            if (bytes.length > size) {
                // from the byte before the last `size` on, to see whether a line starts after it
                bytes = bytes.subarray(bytes.length - size - 1);
                bytes = bytes.subarray(bytes.indexOf(10) + 1 || bytes.length);
            }
            HEAPU8.set(bytes, out);
            return bytes.length;
        },
        saveHistory(text) {
            try {
                localStorage.setItem('kivo-history', text);
            } catch (e) {
                // not kept
            }
        },
        showDiagram,
        afterClick,
        async readFont(dest, size) {
            const bytes = await font;
            if (!bytes) return -1;
            const n = Math.min(size, bytes.byteLength);
            HEAPU8.set(new Uint8Array(bytes, 0, n), dest);
            return n;
        },
    };
    return api;
})();
