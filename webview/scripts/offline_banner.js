(function () {
  function setBanner(on) {
    var el = document.getElementById("tavrin-offline-banner");
    if (on) {
      if (!el && document.body) {
        el = document.createElement("div");
        el.id = "tavrin-offline-banner";
        el.textContent = "You are offline. Tavrin One will reconnect when your connection returns.";
        el.setAttribute("style", "position:fixed;left:0;right:0;bottom:0;z-index:2147483647;background:#8F6F31;color:#FBF8F3;font:600 13px system-ui,-apple-system,sans-serif;text-align:center;padding:9px 14px;box-shadow:0 -2px 10px rgba(0,0,0,.25);");
        document.body.appendChild(el);
      }
    } else if (el && el.parentNode) {
      el.parentNode.removeChild(el);
    }
  }

  window.addEventListener("offline", function () { setBanner(true); });
  window.addEventListener("online", function () { setBanner(false); });
  window.addEventListener("DOMContentLoaded", function () { if (!navigator.onLine) setBanner(true); });
})();
