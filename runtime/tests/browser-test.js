// Opens the compiler's golden pages in headless Chromium, served with the staged runtime
// under /tarnwick/ from a loopback-only server of its own, and checks that every script
// loads, the empty program runs to its end, and no console error appears.
// Usage: node browser-test.js <chromium> <home folder> <golden pages folder>
//    or: node browser-test.js <chromium> <home folder> --program <page.html> [expected report]...
// The second form opens a page compiled with /DEBUGGER (its tarnwick.js beside it) and checks
// that it runs to its end with the given debugger reports.
'use strict';
const fs = require('fs');
const http = require('http');
const os = require('os');
const path = require('path');
const chromiumRun = require('../../testsupport/chromium.js');

const [chromium, home, pages, ...expectedReports] = process.argv.slice(2);
const programMode = pages === '--program';
if (!chromium || !home || !pages || (programMode && !expectedReports.length)) {
  console.error('Usage: node browser-test.js <chromium> <home folder> <golden pages folder>\n' +
                '   or: node browser-test.js <chromium> <home folder> --program <page.html> [expected report]...');
  process.exit(2);
}

// A 1x1 PNG for the favicon line.
const png = Buffer.from(
  'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR4nGP4z8DwHwAFAAH/iZk9HQAAAABJRU5ErkJggg==',
  'base64');
// What the Cordova runtime does for the page: announce the device once the page has loaded.
const cordovaStub =
  "window.addEventListener('load', function () { setTimeout(function () {" +
  " document.dispatchEvent(new Event('deviceready')); }, 0); });\n";
// Stands in for the IDE's binding: keeps every report in the document for the dump.
const debugRecorder =
  '<script>window.tarnDebug = function (m) { var r = document.documentElement;' +
  " r.setAttribute('data-tarn-debug', (r.getAttribute('data-tarn-debug') || '') + JSON.stringify(m)); };</script>\n";

const goldenCases = [
  { page: 'web.html', js: 'empty.js' },
  { page: 'web-icon.html', js: 'empty.js' },
  { page: 'web-debugger.html', js: 'empty-debugger.js', debug: true },
  { page: 'web-icon-debugger.html', js: 'empty-debugger.js', debug: true },
  { page: 'app.html', js: 'empty.js', app: true },
  { page: 'app-icon-debugger.html', js: 'empty-debugger.js', app: true, debug: true },
  // Debug output and a runtime error reach the IDE's binding as reports 5 and 8.
  { page: 'web-debugger.html', js: 'empty-debugger.js', debug: true,
    statements: ' tarnLine=3;\n tarn.debug.Print(3.5);\n tarn.debug.Print("Hi");\n nothing();\n',
    state: 'failed', console: /nothing is not defined/,
    reports: ['{"command":5,"text":"3.5"}{"command":5,"text":"Hi"}{"command":8,"lineId":3,"text":"nothing is not defined"}"'] },
  // A list read without a current element is reported where it happens, and only there.
  { page: 'web-debugger.html', js: 'empty-debugger.js', debug: true,
    statements: ' tarnLine=4;\n tarn.debug.CheckListCurrentElement({ current: null });\n',
    state: 'failed', console: /does not have a current element/, errorReports: 1,
    reports: ['{"command":8,"lineId":4,"text":"The list does not have a current element."}"'] },
];

const cases = programMode
  ? [{ folder: path.dirname(expectedReports[0]), page: path.basename(expectedReports[0]), js: 'tarnwick.js',
       debug: true, program: true, reports: expectedReports.slice(1) }]
  : goldenCases;

function serve(root, misses) {
  const types = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.png': 'image/png' };
  const server = http.createServer((req, res) => {
    const urlPath = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    let file = null;
    if (!urlPath.split('/').includes('..')) {
      if (urlPath.startsWith('/tarnwick/')) file = path.join(home, urlPath.slice('/tarnwick/'.length));
      else file = path.join(root, urlPath);
    }
    if (!file || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      if (urlPath !== '/favicon.ico') misses.push(urlPath);
      res.writeHead(404);
      res.end();
      return;
    }
    res.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream' });
    res.end(fs.readFileSync(file));
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

async function main() {
  let failures = 0;
  for (const c of cases) {
    const root = fs.mkdtempSync(path.join(os.tmpdir(), 'tw-browser-'));
    const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'tw-chromium-'));
    const source = c.folder || pages;
    let page = fs.readFileSync(path.join(source, c.page), 'utf8');
    if (c.debug) page = page.replace('<head>\n', '<head>\n' + debugRecorder);
    fs.writeFileSync(path.join(root, 'index.html'), page);
    let js = fs.readFileSync(path.join(source, c.js), 'utf8');
    if (c.statements) js = js.replace(' tarn_InitFunctions();\n', ' tarn_InitFunctions();\n' + c.statements);
    fs.writeFileSync(path.join(root, 'tarnwick.js'), js);
    fs.writeFileSync(path.join(root, 'favicon.png'), png);
    if (c.app) {
      fs.writeFileSync(path.join(root, 'cordova.js'), cordovaStub);
      // An app page takes its libraries from its own folder.
      const appLibraries = path.join(home, 'libraries', 'javascript');
      fs.cpSync(appLibraries, path.join(root, 'tarnlibraries'), { recursive: true });
    }
    const misses = [];
    const server = await serve(root, misses);
    const url = `http://127.0.0.1:${server.address().port}/index.html`;
    const r = await chromiumRun.runChromium(chromium, url, profile);
    server.close();
    const problems = [];
    if (r.signal) problems.push('chromium did not finish in time');
    if (misses.length) problems.push('not found: ' + misses.join(', '));
    const state = /data-tarn-state="([^"]*)"/.exec(r.out);
    const expectedState = c.state || 'ended';
    if (!state || state[1] !== expectedState) problems.push('program state ' + (state ? state[1] : 'missing'));
    const detail = /data-tarn-detail="([^"]*)"/.exec(r.out);
    if (detail && !c.state) problems.push('error: ' + detail[1]);
    const consoleErrors = r.err.split('\n').filter((l) => /CONSOLE/.test(l) && /error|uncaught/i.test(l));
    if (c.console) {
      if (!consoleErrors.some((l) => c.console.test(l))) problems.push('expected console error missing');
    } else if (consoleErrors.length) {
      problems.push('console: ' + consoleErrors.join(' | '));
    }
    if (c.debug) {
      const reports = /data-tarn-debug="([^"]*)"/.exec(r.out);
      // Closed by a quote, so that a report sent twice shows.
    const text = reports ? reports[1].replace(/&quot;/g, '"') + '"' : '';
      if (!c.program && !text.includes('{"command":0,"filename":"/home/user/src/empty.tw","sourcePath":"/home/user/src/",' +
                         '"includes":["/home/user/src/a.twi","/home/user/src/b.twi"]}'))
        problems.push('debugger init report missing: ' + text);
      for (const expected of c.reports || [])
        if (!text.includes(expected)) problems.push('reports ' + text + ' lack ' + expected);
      const errors = (text.match(/"command":8,/g) || []).length;
      if (c.errorReports !== undefined && errors !== c.errorReports)
        problems.push(`${errors} error reports in ${text}, not ${c.errorReports}`);
    }
    if (problems.length) {
      failures++;
      console.log(`FAIL ${c.page}: ${problems.join('; ')}`);
      if (!state) console.log(r.out.slice(0, 2000), r.err.slice(-2000));
    } else {
      console.log(`ok   ${c.page}${c.statements ? ' (debug reports)' : ''}`);
    }
    fs.rmSync(root, { recursive: true, force: true });
    fs.rmSync(profile, { recursive: true, force: true });
  }
  if (failures) {
    console.log(`${failures} page(s) failed`);
    process.exit(1);
  }
}

main().catch((e) => { console.error(e); process.exit(1); });
