// Message entry point: window.ipc.postMessage(text) hands one text to the
// shell's "ipc" message handler. The property and the object are read-only so
// a page cannot swap the entry point that the bridge scripts post through.
(function () {
  function handler() {
    // Hand-off target: the native "ipc" message handler of this page.
    return window.webkit.messageHandlers.ipc;
  }

  Object.defineProperty(window, "ipc", {
    value: Object.freeze({
      postMessage: function (s) {
        handler().postMessage(s);
      },
    }),
    enumerable: false,
    configurable: false,
    writable: false,
  });
})();
