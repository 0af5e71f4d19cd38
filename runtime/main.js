// Start-up: the program's launch function runs once every module of the page has loaded
// (tarn.nbLoadedModules reaches tarn.nbModules; an app page waits for the device as well).
(function (global) {
  'use strict';
  var tarn = global.tarn;
  var started = false;
  var waits = 0;

  function failed(error) {
    tarn.reportError(error);
    if (tarn.host.programFailed) tarn.host.programFailed(error);
    else throw error;  // leaves the error in the browser console as well
  }

  function launch() {
    if (typeof global.TarnLaunch !== 'function') {
      failed(new Error('The program script did not load (TarnLaunch is missing).'));
      return;
    }
    tarn.host.setState('running');
    var run;
    try {
      run = Promise.resolve(global.TarnLaunch());
    } catch (e) {
      run = Promise.reject(e);
    }
    run.then(function () {
      tarn.host.setState('ended');
      if (tarn.host.programEnded) tarn.host.programEnded();
    }, failed);
  }

  global.TarnMain = function () {
    if (started) return;
    if (tarn.nbLoadedModules < tarn.nbModules) {
      // A module is still on its way (the device, a library); look again shortly, but not
      // forever: a script that failed to load never counts itself.
      if (++waits > 3000) {
        started = true;
        failed(new Error('A script of the page did not load.'));
        return;
      }
      setTimeout(global.TarnMain, 10);
      return;
    }
    started = true;
    launch();
  };

  global.tarnCheckBrowser = function () {
    if (typeof Promise === 'undefined') {
      tarn.reportError('This browser is too old to run the program.');
      return;
    }
    global.TarnMain();
  };
})(typeof window !== 'undefined' ? window : globalThis);
