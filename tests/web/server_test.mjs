// The local web server that serves the page.
import {test} from 'node:test';
import assert from 'node:assert/strict';
import {execFileSync, spawnSync} from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import {top, webDir, fontFile, server, work, startServer} from './rig.mjs';

test('the local server started on a folder that is not there, or on a file, says so in one line', () => {
    const server = path.join(top, 'tools', 'web-server.mjs');
    for (const [folder, message] of [[path.join(work, 'not-there'), 'was not found'], [fontFile, 'is no folder']]) {
        const run = spawnSync('node', [server, folder, '0'], {encoding: 'utf8', timeout: 10000});
        assert.equal(run.status, 1, folder);
        assert.equal(run.stdout, '');
        assert.equal(run.stderr, `web-server: ${folder} ${message}\n`);
    }
});

test('the local server serves only regular files: a FIFO is "not found" and blocks nothing', async () => {
    const folder = path.join(work, 'fifo-site');
    fs.mkdirSync(folder, {recursive: true});
    fs.copyFileSync(path.join(webDir, 'index.html'), path.join(folder, 'index.html'));
    execFileSync('mkfifo', [path.join(folder, 'pipe.js')]);
    fs.mkdirSync(path.join(folder, 'sub'));
    const site = await startServer(folder);
    const get = name => new Promise(resolve => {
        const request = http.get(site.address + name, response => {
            response.resume();
            response.on('end', () => resolve(response.statusCode));
        });
        request.setTimeout(3000, () => { request.destroy(); resolve('timed out'); });
        request.on('error', () => resolve('failed'));
    });
    try {
        // more requests for the FIFO than Node has file threads
        const pipes = await Promise.all(Array.from({length: 6}, () => get('pipe.js')));
        assert.deepEqual(pipes, Array(6).fill(404));
        assert.equal(await get('sub'), 404);
        assert.equal(await get('index.html'), 200);
    } finally {
        await site.close();
    }
});

test('the local server takes a port only in decimal digits, 0 to 65535', () => {
    const server = path.join(top, 'tools', 'web-server.mjs');
    for (const port of ['0x50', '', '1e3', ' 80', '5s', '1.5', '-1', '65536']) {
        const run = spawnSync('node', [server, webDir, port], {encoding: 'utf8', timeout: 10000});
        assert.equal(run.status, 2, `port ${JSON.stringify(port)}`);
        assert.equal(run.stderr, 'usage: node tools/web-server.mjs FOLDER [PORT]\n');
    }
});
