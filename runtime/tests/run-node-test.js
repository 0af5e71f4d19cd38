// Runs programs shaped like the compiler's output through run-node.js and checks standard
// output, standard error and the exit code of each.
'use strict';
const { spawnSync } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');

const runner = path.join(__dirname, '..', 'run-node.js');

// The frame the compiler writes around the statements of the launch function.
function program(statements, { debuggerInit = true, initFunctions = '' } = {}) {
  return [
    "if (typeof tarn === 'undefined') { var tarn = {}; }",
    'tarn.windowTheme = "flat";',
    'tarn.gadgetTheme = "flat";',
    'tarn.dpiAware = 0;',
    'TarnLaunch = async function() {',
    debuggerInit ? ' tarn.debug.Init();' : null,
    ' tarn_InitFunctions();',
    statements,
    '}', '', '',
    'function tarn_InitFunctions() {',
    initFunctions,
    '}', '', '',
    'tarn.nbLoadedModules++',
    '',
  ].filter((l) => l !== null).join('\n');
}

const cases = [
  { name: 'empty program', js: program(''), out: '', code: 0 },
  { name: 'empty program without debugger', js: program('', { debuggerInit: false }), out: '', code: 0 },
  { name: 'debug values print as String() gives them',
    js: program('tarn.debug.Print(3.5);\ntarn.debug.Print(7);\ntarn.debug.Print("Hello");\ntarn.debug.Print(-0.25);'),
    out: '3.5\n7\nHello\n-0.25\n', code: 0 },
  { name: 'End stops the program at once',
    js: program('tarn.debug.Print(1);\nwindow.close();\ntarn.debug.Print(2);'), out: '1\n', code: 0 },
  { name: 'End of an app build', js: program('navigator.app.exitApp();\ntarn.debug.Print(2);'), out: '', code: 0 },
  { name: 'output after an await still arrives',
    js: program('await new Promise(function (r) { setTimeout(r, 5); });\ntarn.debug.Print("late");'),
    out: 'late\n', code: 0 },
  { name: 'an error thrown by the program',
    js: program('tarn.debug.Print("before");\nthrow new Error("boom");'),
    out: 'before\n', err: /^Error: boom\n$/, code: 1 },
  { name: 'an error after an await', js: program('await null;\nundefinedFunction();'),
    out: '', err: /ReferenceError: undefinedFunction is not defined/, code: 1 },
  { name: 'a file that does not parse', js: 'TarnLaunch = function( {', out: '', err: /SyntaxError/, code: 1 },
  { name: 'a file without a launch function', js: 'var x = 1;\n', out: '', err: /TarnLaunch is missing/, code: 1 },
  { name: 'a file that starts with a byte-order mark', js: '\ufeff' + program('tarn.debug.Print("bom");'),
    out: 'bom\n', code: 0 },
  { name: 'library init functions run before the statements',
    js: 'function tarn_InitThing() { tarn.debug.Print("init"); }\n' +
        program('tarn.debug.Print("main");', { initFunctions: 'tarn_InitThing()' }),
    out: 'init\nmain\n', code: 0 },
  { name: 'runtime casts', js: program('tarn.debug.Print(tarn_CastByte(200));\ntarn.debug.Print(tarn_CastWord(40000));\n' +
        'tarn.debug.Print(tarn_CastAscii(-1));\ntarn.debug.Print(tarn_BankerRound(2.5));\ntarn.debug.Print(tarn_BankerRound(3.5));\n' +
        'tarn.debug.Print(tarn_BankerRound(-2.5));\ntarn.debug.Print(tarn_XOr(1, 0));'),
    out: '-56\n-25536\n255\n2\n4\n-2\n1\n', code: 0 },
  { name: 'banker rounding and long casts at the edges',
    js: program('tarn.debug.Print(tarn_BankerRound(0.5) + "|" + tarn_BankerRound(1.5) + "|" + tarn_BankerRound(-1.5) + "|" + tarn_BankerRound(2.4999));\n' +
        'tarn.debug.Print(tarn_CastLong(2147483648) + "|" + tarn_CastLong(-2147483648) + "|" + tarn_CastUnicode(-1) + "|" + tarn_CastByte(-129));\n' +
        'tarn.debug.Print(tarn_AssignFixedString("abcdef", 4));'),
    out: '0|2|-2|2\n-2147483648|-2147483648|65535|127\nabcd\n', code: 0 },
  { name: 'the debugger list check hands back the current element',
    js: program('var list = { current: { _l: 5 } };\ntarn.debug.Print(tarn.debug.CheckListCurrentElement(list)._l);'),
    out: '5\n', code: 0 },
];

const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tw-run-node-'));
let failures = 0;
for (const c of cases) {
  const file = path.join(dir, 'program.js');
  fs.writeFileSync(file, c.js);
  const r = spawnSync(process.execPath, [runner, file], { encoding: 'utf8', timeout: 20000 });
  const problems = [];
  if (r.status !== c.code) problems.push(`exit code ${r.status} (signal ${r.signal}), expected ${c.code}`);
  if (r.stdout !== c.out) problems.push(`stdout ${JSON.stringify(r.stdout)}, expected ${JSON.stringify(c.out)}`);
  if (c.err ? !c.err.test(r.stderr) : r.stderr !== '') problems.push(`stderr ${JSON.stringify(r.stderr)}`);
  if (problems.length) {
    failures++;
    console.log(`FAIL ${c.name}: ${problems.join('; ')}`);
  } else {
    console.log(`ok   ${c.name}`);
  }
}
{
  // The globals hook prints the named variables once the program has ended.
  const file = path.join(dir, 'globals.js');
  fs.writeFileSync(file, 'var v_a=0;\nvar v_s$="";\n' + program('v_a=42;\nv_s$="x";'));
  const env = Object.assign({}, process.env, { TW_PRINT_GLOBALS: 'v_a,v_s$,v_missing' });
  const r = spawnSync(process.execPath, [runner, file], { encoding: 'utf8', timeout: 20000, env });
  if (r.status !== 0 || r.stdout !== 'v_a=42\nv_s$=x\nv_missing=undefined\n') {
    failures++;
    console.log(`FAIL globals hook: ${JSON.stringify(r.stdout)} ${r.stderr}`);
  } else {
    console.log('ok   globals hook');
  }
}
{
  const r = spawnSync(process.execPath, [runner], { encoding: 'utf8', timeout: 20000 });
  if (r.status !== 2 || !/Usage/.test(r.stderr)) { failures++; console.log('FAIL usage without a file'); }
  else console.log('ok   usage without a file');
}
fs.rmSync(dir, { recursive: true, force: true });
if (failures) {
  console.log(`${failures} case(s) failed`);
  process.exit(1);
}
