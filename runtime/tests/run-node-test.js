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

// The statements after the array and list runtime, as the compiler puts the libraries a
// program uses before its code.
function withContainers(statements) {
  const library = (name) => fs.readFileSync(path.join(__dirname, '..', 'libraries', name), 'utf8');
  return library('Array.js') + library('LinkedList.js') + program(statements);
}
const P = 'tarn.debug.Print';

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
  { name: 'numeric innermost levels are typed, through ReDim and copies',
    js: withContainers([
      'var a = new tarn_SysArray(); tarn_Dim(a, 1, [1, 2], null); a.array[1][2] = -5;',
      `${P}((a.array[1] instanceof Int8Array) + " " + a.array[1].length);`,
      'tarn_ReDim(a, 4);',
      `${P}((a.array[1] instanceof Int8Array) + " " + a.array[1].length + " " + a.array[1][2] + " " + a.array[1][4] + " " + tarn_ArraySize(a, 2));`,
      'a.array[1][4] = 9; tarn_ReDim(a, 1); tarn_ReDim(a, 4);',
      `${P}(a.array[1][4] + " " + a.array[1][1]);`,
      'var b = new tarn_SysArray(); tarn_CopyArray(a, b); b.array[1][0] = 3;',
      `${P}(a.array[1][0] + " " + (b.array[1] instanceof Int8Array) + " " + (b.array === b) + " " + tarn_ArraySize(b, 2));`,
      'var d = new tarn_SysArray(); tarn_Dim(d, 9, [0, 0, 1], null); d.array[0][0][1] = 0.1;',
      `${P}((d.array[0][0] instanceof Float64Array) + " " + d.array[0][0][1]);`,
    ].join('\n')),
    out: 'true 3\ntrue 5 -5 0 4\n0 0\n0 true true 4\ntrue 0.1\n', code: 0 },
  { name: 'one dimension of numbers is typed storage behind the array, which stays the same object',
    js: withContainers([
      'var one = new tarn_SysArray(); var held = one; tarn_Dim(one, 5, [2], null); one.array[2] = 7;',
      `${P}((one.array instanceof Int32Array) + " " + one.array.length + " " + one.length);`,
      'tarn_ReDim(one, 4); one.array[4] = -1;',
      `${P}((held === one) + " " + (one.array instanceof Int32Array) + " " + one.array[2] + " " + one.array[4] + " " + tarn_ArraySize(one));`,
      'var two = new tarn_SysArray(); tarn_Dim(two, 5, [9], null); two.array[9] = 5; tarn_CopyArray(one, two); one.array[2] = 8;',
      `${P}(two.array.length + " " + two.array[2] + " " + tarn_ArraySize(two) + " " + (two.array !== one.array));`,
      'tarn_CopyArray(two, two); tarn_FreeArray(one);',
      `${P}(two.array[2] + " " + tarn_ArraySize(two) + " " + tarn_ArraySize(one) + " " + (one.array === one));`,
      'tarn_Dim(one, 5, [1], null);',
      `${P}((one.array instanceof Int32Array) + " " + one.array[1] + " " + tarn_ArraySize(one));`,
    ].join('\n')),
    out: 'true 3 0\ntrue true 7 -1 4\n5 7 4 true\n7 4 -1 true\ntrue 0 1\n', code: 0 },
  { name: 'integers, quads, strings and structures stay JavaScript arrays',
    js: withContainers([
      'function s_p() { this._x = 0; }',
      'var kinds = [[21, [3], null], [21, [1, 1], null], [13, [1, 1], null], [8, [3], null], [8, [1, 1], null], [7, [1, 1], s_p], [7, [2], s_p]];',
      'var shown = kinds.map(function (k) { var a = new tarn_SysArray(); tarn_Dim(a, k[0], k[1], k[2]);',
      '  var leaf = k[1].length > 1 ? a.array[1] : a.array; return Array.isArray(leaf) + ":" + JSON.stringify(leaf[1]); });',
      `${P}(shown.join(" "));`,
      'var one = new tarn_SysArray(); tarn_Dim(one, 21, [2], null); one.array[2] = 7; tarn_ReDim(one, 4);',
      `${P}((one.array === one) + " " + one[2] + " " + one.length);`,
    ].join('\n')),
    out: 'true:0 true:0 true:0 true:"" true:"" true:{"_x":0} true:{"_x":0}\ntrue 7 5\n', code: 0 },
  { name: 'list steps keep the index and the current element together',
    js: withContainers([
      'function s_i() { this._i = 0; }',
      'var l = tarn_NewList(s_i, "_i", true);',
      'function show(step, r) { return step + "=" + (r ? r._i : r) + "@" + l.index + "/" + tarn_ListIndex(l) + (l.current ? l.current._i : "-"); }',
      'var out = [];',
      'out.push(show("first", tarn_FirstElement(l)), show("next", tarn_NextElement(l)), show("previous", tarn_PreviousElement(l)));',
      'for (var i = 1; i <= 3; i++) tarn_AddElement(l)._i = i;',
      'out.push(show("next", tarn_NextElement(l)), show("next", tarn_NextElement(l)), show("previous", tarn_PreviousElement(l)));',
      'tarn_AddElement(l)._i = 4;',
      'out.push(show("add", l.current), show("first", tarn_FirstElement(l)), show("previous", tarn_PreviousElement(l)));',
      'tarn_AddElement(l)._i = 0;',
      'out.push(show("add", l.current), show("delete", tarn_DeleteElement(l)), show("next", tarn_NextElement(l)));',
      'tarn_ResetList(l); var seen = []; while (tarn_NextElement(l)) seen.push(l.current._i);',
      'out.push(seen.join(","), show("end", 0));',
      `${P}(out.join("\\n"));`,
    ].join('\n')),
    out: ['first=0@-1/-1-', 'next=0@0/-1-', 'previous=0@-1/-1-', 'next=0@3/-1-', 'next=0@3/-1-', 'previous=3@2/23',
          'add=4@3/34', 'first=1@0/01', 'previous=0@-1/-1-', 'add=0@0/00', 'delete=0@-1/-1-', 'next=1@0/01',
          '1,2,3,4', 'end=0@4/-1-', ''].join('\n'), code: 0 },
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
