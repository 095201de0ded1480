// The web page in headless Chromium, against the terminal version and
// kivo-export, one file of tests a feature of the page (tests/web/*_test.mjs).
//
//   node tests/web/run.mjs BUILD_WEB BUILD [FEATURE...]   (tools/build.sh web-test runs it)
//
// BUILD_WEB is the page users load (build-web/); the tests drive its copy
// with the test hooks beside it (build-web-test/). BUILD is the desktop
// build with kivo-bin and kivo-export. FEATURE names the files to run (gif
// for gif_test.mjs), all of them by default. KIVO_WEB_SCREENSHOT=FILE saves
// the page during 531 there.
import fs from 'node:fs';
import path from 'node:path';
import {fileURLToPath} from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const all = fs.readdirSync(here).filter(name => name.endsWith('_test.mjs')).map(name => name.slice(0, -'_test.mjs'.length)).sort();
const asked = process.argv.slice(4);
for (const feature of asked) {
    if (!all.includes(feature)) {
        console.error(`run.mjs: no tests of "${feature}"; there are: ${all.join(' ')}`);
        process.exit(2);
    }
}
await import('./rig.mjs');
for (const feature of asked.length ? asked : all) await import(`./${feature}_test.mjs`);
