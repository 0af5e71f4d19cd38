// The debugger's side of a running program: Debug output, runtime errors and warnings go to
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
    Warning: function (text) {
      if (!report({ command: 38, lineId: line(), text: String(text) }) && global.console)
        global.console.warn(String(text));
    },
    // Output-window control: 1 show, 2 clear, 3 save to filename, 4 copy, 5 hide.
    ControlOutput: function (value, filename) {
      report({ command: 41, value: value | 0, filename: filename ? String(filename) : '' });
    },
    RestoreLine: function (id) { global.tarnLine = id; },
    CheckListCurrentElement: function (list) {
      if (list && list.current === null) {
        this.Error('The list does not have a current element.');
        throw new Error('The list does not have a current element.');
      }
    }
  };
})(typeof window !== 'undefined' ? window : globalThis);
