// Path conventions of the platform, for page code that builds paths.
(function () {
  Object.defineProperty(window.__SHELL_INTERNALS__.plugins, "path", {
    value: Object.freeze({ sep: "/", delimiter: ":" }),
    enumerable: true,
    configurable: false,
    writable: false,
  });
})();
