// The language runtime that generated code calls: operators, conversions and casts.
// Only what the compiler emits today is here; each compiler stage adds what it needs.
(function (global) {
  'use strict';

  global.tarn_XOr = function (a, b) { return (a ? 1 : 0) ^ (b ? 1 : 0); };

  // Rounds halves to the even neighbour, as integer assignments of floats do.
  global.tarn_BankerRound = function (value) {
    var floor = Math.floor(value);
    var diff = value - floor;
    if (diff > 0.5) return floor + 1;
    if (diff < 0.5) return floor;
    return floor % 2 === 0 ? floor : floor + 1;
  };

  global.tarn_CastByte = function (v) { return (v << 24) >> 24; };
  global.tarn_CastAscii = function (v) { return v & 0xff; };
  global.tarn_CastWord = function (v) { return (v << 16) >> 16; };
  global.tarn_CastUnicode = function (v) { return v & 0xffff; };
  global.tarn_CastCharacter = global.tarn_CastUnicode;
  global.tarn_CastLong = function (v) { return v | 0; };
  global.tarn_CastQuad = function (v) { return Math.trunc(v); };

  // Runtime procedures: "Name()" (or "Module::Name()") to the JavaScript function's name.
  var runtimeProcedures = {};
  global.tarn_Runtime_AddProcedure = function (name, javaScriptName) {
    runtimeProcedures[name] = javaScriptName;
  };
  global.tarn_Runtime_GetProcedure = function (name) {
    var javaScriptName = runtimeProcedures[name];
    return javaScriptName === undefined ? 0 : global[javaScriptName];
  };
  // Runtime items: constants by "#Name" and variables by name, for the commands that look
  // them up while the program runs.
  var runtimeConstants = {};
  var runtimeVariables = {};
  global.tarn_Runtime_AddInteger = function (name, value) { runtimeConstants[name] = value; };
  global.tarn_Runtime_AddDouble = function (name, value) { runtimeConstants[name] = value; };
  global.tarn_Runtime_AddString = function (name, value) { runtimeConstants[name] = value; };
  global.tarn_Runtime_AddVariable = function (name, javaScriptName) {
    runtimeVariables[name] = javaScriptName;
  };
  global.tarn_Runtime_GetConstant = function (name) {
    return Object.prototype.hasOwnProperty.call(runtimeConstants, name) ? runtimeConstants[name] : 0;
  };
  global.tarn_Runtime_GetVariable = function (name) {
    var javaScriptName = runtimeVariables[name];
    return javaScriptName === undefined ? 0 : global[javaScriptName];
  };
  global.tarn_AssignFixedString = function (text, length) {
    text = String(text);
    return text.length > length ? text.substring(0, length) : text;
  };
})(typeof window !== 'undefined' ? window : globalThis);
