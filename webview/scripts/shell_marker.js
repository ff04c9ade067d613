// Marks the page as running inside the desktop shell and provides the
// namespace that the other injected scripts fill in.
(function () {
  Object.defineProperty(window, "isDesktopShell", {
    value: true,
    enumerable: false,
    configurable: false,
    writable: false,
  });
  if (!("__SHELL_INTERNALS__" in window)) {
    Object.defineProperty(window, "__SHELL_INTERNALS__", {
      value: { plugins: {} },
      enumerable: false,
      configurable: false,
      writable: false,
    });
  }
})();
