#!/usr/bin/env node
// Runs a compiled program in Node.js as its page would: the page's module counters, the page
// scripts in page order, the program, then the page's onLoad. Debug output is one line on
// standard output; End or the program's end exits 0; an uncaught error goes to standard error
// with exit code 1.
'use strict';
const fs = require('fs');
const path = require('path');
const vm = require('vm');

const programFile = process.argv[2];
if (!programFile || process.argv.length > 3) {
  process.stderr.write('Usage: node run-node.js <file.js>\n');
  process.exit(2);
}

let finished = false;
function writeOut(text) { fs.writeSync(1, text); }
function fail(error) {
  if (finished) return;
  finished = true;
  let text;
  if (error && typeof error === 'object' && 'message' in error) {
    text = (error.name ? error.name + ': ' : '') + error.message;
  } else {
    text = String(error);
  }
  fs.writeSync(2, text + '\n');
  process.exit(1);
}
// Test hook until programs can print: TW_PRINT_GLOBALS names globals (comma-separated)
// whose values are printed as name=value when the program ends.
function printGlobals() {
  const names = process.env.TW_PRINT_GLOBALS;
  if (!names) return;
  for (const name of names.split(',')) {
    if (name) writeOut(name + '=' + String(sandbox[name]) + '\n');
  }
}
function end() {
  if (finished) return;
  finished = true;
  printGlobals();
  process.exit(0);
}

// The page's globals live on this context's own global object: a separate vm context would
// route every global variable of the program through interceptors, hundreds of times slower.
const sandbox = globalThis;
const pageGlobals = {
  console,
  setTimeout, clearTimeout, setInterval, clearInterval, queueMicrotask,
  TextEncoder, TextDecoder, URL,
  navigator: { userAgent: 'Node.js ' + process.version, app: { exitApp: end } },
  document: {
    addEventListener() {}, removeEventListener() {},
    getElementById() { return null; },
    documentElement: null, body: null,
  },
};
for (const name of Object.keys(pageGlobals))
  Object.defineProperty(globalThis, name, { value: pageGlobals[name], writable: true, configurable: true });
sandbox.window = sandbox;
sandbox.self = sandbox;
sandbox.close = end;
function run(code, filename) {
  vm.runInThisContext(code, { filename });
}
function runFile(file) {
  run(fs.readFileSync(file, 'utf8'), file);
}

process.on('uncaughtException', fail);
process.on('unhandledRejection', fail);

const runtime = __dirname;
try {
  // What the page's first inline script does.
  run('var tarn = {}; tarn.nbModules = 1; tarn.nbLoadedModules = 0;', 'page');
  sandbox.tarn.host = {
    kind: 'node',
    setState() {},
    debugLine(text) { writeOut(text + '\n'); },
    end,
    programEnded() { end(); },
    programFailed(error) { fail(error); },
  };
  runFile(path.join(runtime, 'platform.js'));
  runFile(path.join(runtime, 'init.js'));
  sandbox.dojoConfig.baseUrl = runtime + '/';
  runFile(path.join(runtime, 'dojo', 'dojo.js'));
  runFile(path.join(runtime, 'debug.js'));
  runFile(path.join(runtime, 'main.js'));
  let program = fs.readFileSync(programFile, 'utf8');
  if (program.charCodeAt(0) === 0xfeff) program = program.slice(1);
  run(program, programFile);
  // Every script has run by now, so nothing can still count itself loaded.
  if (typeof sandbox.TarnLaunch !== 'function')
    throw new Error('The program script did not load (TarnLaunch is missing).');
  if (sandbox.tarn.nbLoadedModules < sandbox.tarn.nbModules)
    throw new Error('The program script did not count itself loaded (tarn.nbLoadedModules).');
  run('tarnCheckBrowser();', 'onload');
} catch (error) {
  fail(error);
}
