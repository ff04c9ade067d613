// Labels of the window and web view this page lives in. The two placeholders
// are replaced by JSON string literals when the script is rendered.
(function () {
  Object.defineProperty(window.__SHELL_INTERNALS__, "metadata", {
    value: {
      currentWindow: { label: __SHELL_WINDOW_LABEL__ },
      currentWebview: { label: __SHELL_WEBVIEW_LABEL__ },
    },
    enumerable: true,
    configurable: false,
    writable: false,
  });
})();
