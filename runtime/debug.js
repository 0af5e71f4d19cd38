// The debugger's side of a running program: Debug output and runtime errors go to
// the IDE through window.tarnDebug when the page runs in its web view, else to the host.
(function (global) {
  'use strict';
  var tarn = global.tarn;

  function report(message) {
    if (typeof global.tarnDebug === 'function') {
      global.tarnDebug(message);
      return true;
    }
    return false;
  }

  function line() { return typeof global.tarnLine === 'number' ? global.tarnLine : -1; }

  tarn.debug = {
    Init: function () {},
    Print: function (value) {
      var text = String(value);
      if (tarn.host.debugLine) tarn.host.debugLine(text);
      else if (!report({ command: 5, text: text }) && global.console) global.console.log(text);
    },
    Error: function (text) { report({ command: 8, lineId: line(), text: String(text) }); },
    // Wraps a procedure call: the callee's markers moved the line, the caller's comes back.
    RestoreLine: function (value, id) { global.tarnLine = id; return value; },
    CheckListCurrentElement: function (list) {
      if (list && list.current === null) {
        var error = new Error('The list does not have a current element.');
        this.Error(error.message);
        // Reported here, at its line: the page's handler of uncaught errors must not again.
        error.tarnReported = true;
        throw error;
      }
      // Generated code reads the element through this call.
      return list.current;
    }
  };
})(typeof window !== 'undefined' ? window : globalThis);
