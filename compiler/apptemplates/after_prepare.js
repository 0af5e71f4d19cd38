// Cordova's after_prepare hook of an exported Android app: the prepared platform files need no
// change, so the hook does nothing; an app that needs one replaces this file.
module.exports = function () {};
