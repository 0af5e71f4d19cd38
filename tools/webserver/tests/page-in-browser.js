// Compiles a program with the staged compiler, serves its folder with the staged twmongoose
// (the installation as its -tarnwick_root) and opens the page in headless Chromium: every
// script must load, the program must run to its end, and no console error may appear.
// A control page that names a missing script must be caught by the same checks.
// Usage: node page-in-browser.js <chromium> <home folder>
'use strict';
const { spawn, spawnSync } = require('child_process');
const fs = require('fs');
const http = require('http');
const net = require('net');
const os = require('os');
const path = require('path');
const chromiumRun = require('../../../testsupport/chromium.js');

const [chromium, home] = process.argv.slice(2);
if (!chromium || !home) {
  console.error('Usage: node page-in-browser.js <chromium> <home folder>');
  process.exit(2);
}

function freePort() {
  return new Promise((resolve) => {
    const probe = net.createServer();
    probe.listen(0, '127.0.0.1', () => {
      const port = probe.address().port;
      probe.close(() => resolve(port));
    });
  });
}

// Resolves with the server process once its first line is the banner.
function startServer(port, root) {
  return new Promise((resolve, reject) => {
    const server = spawn(path.join(home, 'compilers', 'twmongoose'),
      ['-listening_ports', `127.0.0.1:${port}`, '-document_root', root, '-tarnwick_root', home],
      { stdio: ['ignore', 'pipe', 'inherit'] });
    let out = '';
    const timer = setTimeout(() => { server.kill('SIGKILL'); reject(new Error('no banner')); }, 10000);
    server.stdout.on('data', (d) => {
      out += d;
      if (!out.includes('\n')) return;
      clearTimeout(timer);
      if (out.startsWith('Mongoose web server v.4.2 started')) resolve(server);
      else { server.kill('SIGKILL'); reject(new Error('first line: ' + out)); }
    });
    server.on('exit', () => { clearTimeout(timer); reject(new Error('server ended: ' + out)); });
  });
}

function status(url) {
  return new Promise((resolve) => {
    http.get(url, (res) => { res.resume(); resolve(res.statusCode); }).on('error', () => resolve(0));
  });
}

// Every script and style sheet that the page names must come back from the server.
async function missingFiles(pageUrl, html) {
  const missing = [];
  for (const m of html.matchAll(/(?:src|href)="([^"]+)"/g)) {
    const url = new URL(m[1], pageUrl).href;
    const code = await status(url);
    if (code !== 200) missing.push(`${m[1]} (${code})`);
  }
  return missing;
}

async function problemsOf(r, text, pageUrl, html) {
  const problems = [];
  const missing = await missingFiles(pageUrl, html);
  if (missing.length) problems.push('not served: ' + missing.join(', '));
  if (r.signal) problems.push('chromium did not finish in time');
  const state = /data-tarn-state="([^"]*)"/.exec(r.out);
  if (!state || state[1] !== 'ended') problems.push('program state ' + (state ? state[1] : 'missing'));
  const consoleErrors = r.err.split('\n').filter((l) => /CONSOLE/.test(l) && /error|uncaught|failed|refused/i.test(l));
  if (consoleErrors.length) problems.push('console: ' + consoleErrors.join(' | '));
  if (!r.out.includes(text)) problems.push('the page lacks "' + text + '"');
  return problems;
}

async function main() {
  const root = fs.mkdtempSync(path.join(os.tmpdir(), 'tw-served-'));
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'tw-chromium-'));
  let server;
  let failed = false;
  try {
    // A blank and an accent in the page's name, percent-encoded in the URL as the IDE does.
    fs.writeFileSync(path.join(root, 'road.tw'),
      '! document.body.textContent = "Hello from Tarnwick";\nDebug "done"\n');
    const compile = spawnSync(path.join(home, 'compilers', 'twcompiler'),
      ['road.tw', '/OUTPUT', 'my road é.html'], { cwd: root, encoding: 'utf8' });
    if (compile.status !== 0) throw new Error('compile failed: ' + compile.stdout + compile.stderr);
    fs.writeFileSync(path.join(root, 'control.html'),
      fs.readFileSync(path.join(root, 'my road é.html'), 'utf8')
        .replace('</head>', '<script src="/tarnwick/libraries/javascript/missing.js"></script>\n</head>'));

    const port = await freePort();
    server = await startServer(port, root);
    const stamp = Math.floor(Date.now() / 1000);
    const pageUrl = `http://127.0.0.1:${port}/my%20road%20%C3%A9.html?t=${stamp}`;
    const page = await chromiumRun.runChromium(chromium, pageUrl, profile);
    const problems = await problemsOf(page, 'Hello from Tarnwick', pageUrl,
      fs.readFileSync(path.join(root, 'my road é.html'), 'utf8'));
    if (problems.length) {
      failed = true;
      console.log('FAIL compiled page: ' + problems.join('; '));
      console.log(page.out.slice(0, 2000), page.err.slice(-2000));
    } else {
      console.log('ok   compiled page');
    }
    const controlUrl = `http://127.0.0.1:${port}/control.html`;
    const control = await chromiumRun.runChromium(chromium, controlUrl, profile);
    const controlProblems = await problemsOf(control, 'Hello from Tarnwick', controlUrl,
      fs.readFileSync(path.join(root, 'control.html'), 'utf8'));
    if (!controlProblems.some((p) => p.startsWith('not served:')) ||
        !controlProblems.some((p) => p.startsWith('console:'))) {
      failed = true;
      console.log('FAIL control page: a missing script went unnoticed');
    } else {
      console.log('ok   control page (missing script noticed)');
    }
  } catch (e) {
    failed = true;
    console.log('FAIL ' + e.message);
  } finally {
    if (server) server.kill('SIGTERM');
    fs.rmSync(root, { recursive: true, force: true });
    fs.rmSync(profile, { recursive: true, force: true });
  }
  process.exit(failed ? 1 : 0);
}

main();
