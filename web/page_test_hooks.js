// The browser tests' copy of the page (joined to kivo.js after page.js):
// what the page shows as window.kivoTest, with hooks that type keys at given
// frames of the animation and hold the picture of a given frame; what
// window.kivoTestSetup (set before the page loads) asks for is done before
// the program starts.
'use strict';

(function () {
    const seen = kivoPage.seen;
    seen.keyAt = (frame, code) => _kivo_test_key_at(frame, code);
    seen.holdAt = frame => _kivo_test_hold_at(frame);
    seen.release = () => {
        _kivo_test_release();
        kivoPage.wake();
    };
    window.kivoTest = seen;
    const setup = window.kivoTestSetup || {};
    if (setup.blinkRestMs) kivoPage.blinkRestMs = setup.blinkRestMs;
    kivoPage.beforeStart = () => {
        for (const key of setup.keys || []) _kivo_test_key_at(key[0], key[1]);
        if (setup.holdAt) _kivo_test_hold_at(setup.holdAt);
    };
})();
