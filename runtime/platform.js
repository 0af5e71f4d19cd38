// The host a compiled program runs in: a browser page, the IDE's web view, or run-node.js.
// Loaded first; everything after it may rely on `tarn` and `dojoConfig` existing.
(function (global) {
  'use strict';
  if (typeof global.tarn === 'undefined') global.tarn = { nbModules: 1, nbLoadedModules: 0 };
  if (typeof global.dojoConfig === 'undefined') global.dojoConfig = {};

  var tarn = global.tarn;
  // run-node.js installs its own host before this file runs; a page gets this one.
  if (!tarn.host) {
    tarn.host = {
      kind: 'browser',
      setState: function (state, detail) {
        var root = global.document && global.document.documentElement;
        if (!root) return;
        root.setAttribute('data-tarn-state', state);
        if (detail !== undefined) root.setAttribute('data-tarn-detail', String(detail));
      },
      debugLine: null  // debug.js decides where Debug output goes in a page
    };
  }

  // An error nobody caught: the page records it, the debugger (when loaded) reports it.
  var lastReported;
  tarn.reportError = function (error) {
    // The start-up code reports a failed program and rethrows it for the console; the
    // rethrown error arrives here a second time.
    if (error !== undefined && error === lastReported) return;
    lastReported = error;
    var text = error && error.message !== undefined ? String(error.message) : String(error);
    tarn.host.setState('failed', text);
    if (error && error.tarnReported) return;
    if (tarn.debug && tarn.debug.Error) tarn.debug.Error(text);
  };
  if (global.addEventListener && tarn.host.kind === 'browser') {
    global.addEventListener('error', function (event) {
      tarn.reportError(event.error !== undefined && event.error !== null ? event.error : event.message);
    });
    global.addEventListener('unhandledrejection', function (event) {
      tarn.reportError(event.reason);
    });
  }
})(typeof window !== 'undefined' ? window : globalThis);
