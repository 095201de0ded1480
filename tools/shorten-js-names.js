// Shortens the local names of a JavaScript file in place: every variable,
// parameter and function declared inside a function gets a one- or
// two-letter name, the file's top-level names (Module, kivoPage, the
// program's exports and the test hooks' globals) stay as they are, and
// nothing else changes. The page's kivo.js is written by emscripten with its
// whitespace already gone; this takes a further eighth off what the page
// sends compressed.
//
//   node tools/shorten-js-names.js EMSCRIPTEN_DIR FILE.js
//
// It uses the parser and the printer that come with emscripten (acorn from
// NODE_PATH, and the name mangler of EMSCRIPTEN_DIR/third_party/terser).
'use strict';
const fs = require('fs');
const path = require('path');

const [emscripten, file] = process.argv.slice(2);
if (!emscripten || !file) {
    console.error('usage: node shorten-js-names.js EMSCRIPTEN_DIR FILE.js');
    process.exit(2);
}
const acorn = require('acorn');
const terser = require(path.join(emscripten, 'third_party', 'terser'));

const source = fs.readFileSync(file, 'utf8');
const tree = terser.AST_Node.from_mozilla_ast(acorn.parse(source, {ecmaVersion: 2021}));
tree.figure_out_scope({});
// the letters most used in the file first
tree.compute_char_frequency({});
tree.mangle_names({toplevel: false});
const shortened = tree.print_to_string({beautify: false});
// the same program: read back, it must parse
acorn.parse(shortened, {ecmaVersion: 2021});
fs.writeFileSync(file, shortened);
