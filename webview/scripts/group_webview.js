// Printing goes through the shell's print command, which the permission
// table may refuse; then printing from the page does nothing.
(function () {
  window.print = function () {
    window.__SHELL_INTERNALS__.invoke("plugin:webview|print").catch(function () {});
  };
})();
