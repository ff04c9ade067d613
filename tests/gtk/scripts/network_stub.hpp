#pragma once

// Test only: a stand-in for the engine's network state, which a test cannot
// switch. It is injected before the banner script, so navigator.onLine as the
// banner reads it is this value. "?start=offline" in the page address makes a
// document load while offline; __setOnline(v) changes the state and fires the
// matching event as the engine would.

#include <string_view>

namespace tavrin::tests {

inline constexpr std::string_view NetworkStubScript = R"js(
(function () {
  var online = location.search.indexOf("start=offline") === -1;
  Object.defineProperty(Navigator.prototype, "onLine", {
    configurable: true,
    get: function () { return online; },
  });
  window.__offlineEvents = 0;
  window.addEventListener("offline", function () { window.__offlineEvents += 1; });
  window.__errors = [];
  window.addEventListener("error", function (e) { window.__errors.push(String(e.message)); });
  window.__setOnline = function (value) {
    online = value;
    window.dispatchEvent(new Event(value ? "online" : "offline"));
  };
  window.__banners = function (doc) {
    return (doc || document).querySelectorAll("#tavrin-offline-banner").length;
  };
})();
)js";

} // namespace tavrin::tests
