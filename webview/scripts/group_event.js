// Page-side bookkeeping of event listeners: which callback handles which
// (event, listener id). unregisterListener is the clean-up hook that drops the
// page-side handler once the listener is gone.
(function () {
  var internals = window.__SHELL_INTERNALS__;
  var listeners = new Map();

  function key(event, eventId) {
    return JSON.stringify([event, eventId]);
  }

  Object.defineProperty(internals.plugins, "event", {
    value: Object.freeze({
      registerListener: function (event, eventId, handlerId) {
        listeners.set(key(event, eventId), handlerId);
      },
      unregisterListener: function (event, eventId) {
        var k = key(event, eventId);
        if (listeners.has(k)) {
          internals.unregisterCallback(listeners.get(k));
          listeners.delete(k);
        }
      },
    }),
    enumerable: true,
    configurable: false,
    writable: false,
  });
})();
