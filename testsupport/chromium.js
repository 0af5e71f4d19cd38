// Headless Chromium as the browser tests start it: no sandbox (root in CI), no background
// networking (the machine has no network), a profile of the caller's, the page's DOM on stdout.
'use strict';
const { spawn } = require('child_process');

function runChromium(chromium, url, profile) {
  return new Promise((resolve) => {
    const args = ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync',
      '--user-data-dir=' + profile, '--enable-logging=stderr', '--v=0',
      '--virtual-time-budget=5000', '--dump-dom', url];
    const child = spawn(chromium, args, { stdio: ['ignore', 'pipe', 'pipe'] });
    let out = '';
    let err = '';
    child.stdout.on('data', (d) => { out += d; });
    child.stderr.on('data', (d) => { err += d; });
    const timer = setTimeout(() => child.kill('SIGKILL'), 60000);
    child.on('close', (code, signal) => {
      clearTimeout(timer);
      resolve({ code, signal, out, err });
    });
  });
}

module.exports = { runChromium };
