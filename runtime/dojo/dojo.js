// Stand-in for the widget toolkit's loader: the page sets dojoConfig.baseUrl before it
// loads this file; nothing the compiler emits today needs more than the loaded flag.
(function (global) {
  'use strict';
  global.dojo = { version: 'tarnwick-stand-in', baseUrl: (global.dojoConfig || {}).baseUrl || '' };
})(typeof window !== 'undefined' ? window : globalThis);
