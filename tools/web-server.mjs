// A small static file server for the web page on this machine only
// (127.0.0.1): `node tools/web-server.mjs FOLDER [PORT]` serves FOLDER and
// prints its address; PORT 0 takes any free port. The tests import
// startServer() to serve build-web/ while they run.
import crypto from 'node:crypto';
import http from 'node:http';
import fs from 'node:fs';
import path from 'node:path';
import {fileURLToPath} from 'node:url';

const types = {
    '.html': 'text/html; charset=utf-8',
    '.js': 'text/javascript; charset=utf-8',
    '.mjs': 'text/javascript; charset=utf-8',
    '.wasm': 'application/wasm',
    '.png': 'image/png',
    '.css': 'text/css; charset=utf-8',
    '.webmanifest': 'application/manifest+json',
    '.svg': 'image/svg+xml',
    '.gif': 'image/gif',
};

// Only regular files: a FIFO or a device in the folder would block one of
// Node's few file threads for ever on its read, and with a few such
// requests every later one would wait. Opened without blocking, then looked
// at, so that nothing swapped in between is read either.
//
// The browser may keep what it was sent, asking again each time whether it
// changed (no-cache, with a tag made from the content): a rebuilt page is
// seen at once, an unchanged file is not sent again, and the page's service
// worker can take what the page has just fetched from the browser's copy.
async function serveFile(file, request, response) {
    let handle;
    try {
        handle = await fs.promises.open(file, fs.constants.O_RDONLY | fs.constants.O_NONBLOCK);
        if (!(await handle.stat()).isFile()) throw new Error('not a regular file');
        const data = await handle.readFile();
        const tag = '"' + crypto.createHash('sha256').update(data).digest('base64url').slice(0, 27) + '"';
        const headers = {
            'Content-Type': types[path.extname(file)] || 'application/octet-stream',
            'Cache-Control': 'no-cache',
            'ETag': tag,
        };
        if (request.headers['if-none-match'] === tag) {
            response.writeHead(304, headers).end();
            return;
        }
        response.writeHead(200, headers);
        response.end(data);
    } catch {
        response.writeHead(404).end('not found');
    } finally {
        if (handle) await handle.close().catch(() => {});
    }
}

// A port as written in decimal digits, 0 to 65535 (0: any free port); the
// forms Number() would also take ('', 0x50, 1e3, ' 80') are no port.
export function parsePort(text) {
    if (!/^[0-9]{1,5}$/.test(text)) return null;
    const port = Number(text);
    return port <= 65535 ? port : null;
}

export function startServer(folder, port = 0) {
    let root;
    try {
        root = fs.realpathSync(folder);
        if (!fs.statSync(root).isDirectory()) throw new Error(`${folder} is no folder`);
    } catch (error) {
        return Promise.reject(error.code === 'ENOENT' ? new Error(`${folder} was not found`) : error);
    }
    // the path of every request, as it came (the tests count them)
    const requests = [];
    const server = http.createServer((request, response) => {
        requests.push(request.url.replace(/[?#].*/, ''));
        let name;
        try {
            name = decodeURIComponent(new URL(request.url, 'http://localhost').pathname);
        } catch {
            response.writeHead(400).end();
            return;
        }
        if (name.endsWith('/')) name += 'index.html';
        // only files inside the folder, whatever the address says
        const file = path.resolve(root, '.' + path.posix.normalize('/' + name));
        let real;
        try {
            real = fs.realpathSync(file);
        } catch {
            response.writeHead(404).end('not found');
            return;
        }
        if (real !== root && !real.startsWith(root + path.sep)) {
            response.writeHead(404).end('not found');
            return;
        }
        serveFile(real, request, response);
    });
    return new Promise((resolve, reject) => {
        server.once('error', reject);
        server.listen(port, '127.0.0.1', () => {
            const address = `http://127.0.0.1:${server.address().port}/`;
            // closing ends the connections still open too (a browser keeps
            // some, and may open one it sends nothing on), not only new ones
            resolve({server, address, requests, close: () => new Promise(done => {
                server.close(done);
                server.closeAllConnections();
            })});
        });
    });
}

if (process.argv[1] && fileURLToPath(import.meta.url) === path.resolve(process.argv[1])) {
    const folder = process.argv[2];
    const port = parsePort(process.argv[3] ?? '8070');
    if (!folder || port === null) {
        console.error('usage: node tools/web-server.mjs FOLDER [PORT]');
        process.exit(2);
    }
    startServer(folder, port).then(({address}) => {
        console.log(`KIVO in the browser: open ${address} (Ctrl-C stops the server)`);
    }, error => {
        console.error(`web-server: ${error.message}`);
        process.exit(1);
    });
}
