// Bridge core: the command call, the callback registry, channels, local file
// URLs and the page-side event system. Everything lands on
// window.__SHELL_INTERNALS__ as read-only properties, so a page can use but
// not replace the functions that native replies are delivered through.
// Freezing Object.prototype is off in this build.
(function () {
  "use strict";

  var internals = window.__SHELL_INTERNALS__;
  var cryptoImpl = window.crypto;
  var callbacks = new Map();

  function define(name, value) {
    Object.defineProperty(internals, name, {
      value: value,
      enumerable: true,
      configurable: false,
      writable: false,
    });
  }

  function deepFreeze(object) {
    Object.getOwnPropertyNames(object).forEach(function (name) {
      var value = object[name];
      if (value !== null && typeof value === "object") {
        deepFreeze(value);
      }
    });
    return Object.freeze(object);
  }

  // How this build ties the page to the shell: the dashboard runs as-is
  // with the bridge added beside it.
  define("pattern", deepFreeze({ pattern: "brownfield" }));

  function randomId() {
    return cryptoImpl.getRandomValues(new Uint32Array(1))[0];
  }

  function transformCallback(callback, once) {
    var id = randomId();
    while (callbacks.has(id)) {
      id = randomId();
    }
    callbacks.set(id, function (value) {
      if (once) {
        callbacks.delete(id);
      }
      if (typeof callback === "function") {
        return callback(value);
      }
    });
    return id;
  }

  function runCallback(id, value) {
    var callback = callbacks.get(id);
    if (callback) {
      callback(value);
    }
  }

  function unregisterCallback(id) {
    callbacks.delete(id);
  }

  function invoke(cmd, args, options) {
    if (args === undefined) {
      args = {};
    }
    return new Promise(function (resolve, reject) {
      var callback = transformCallback(function (result) {
        unregisterCallback(error);
        resolve(result);
      }, true);
      var error = transformCallback(function (reason) {
        unregisterCallback(callback);
        reject(reason);
      }, true);
      try {
        internals.postMessage({
          cmd: cmd,
          callback: callback,
          error: error,
          payload: args,
          options: options,
        });
      } catch (e) {
        unregisterCallback(callback);
        unregisterCallback(error);
        reject(e);
      }
    });
  }

  // A channel receives {index, message} or {index, id} from the shell; the
  // latter means the payload waits in the shell's queue and is fetched. The
  // handler sees messages strictly in index order, whatever order they come
  // in and however long a fetch takes.
  class Channel {
    #onmessage = function () {};
    #nextIndex = 0;
    #pending = new Map();

    constructor(onmessage) {
      if (typeof onmessage === "function") {
        this.#onmessage = onmessage;
      }
      var self = this;
      this.id = transformCallback(function (raw) {
        self.#receive(raw);
      });
    }

    set onmessage(handler) {
      this.#onmessage = handler;
    }

    get onmessage() {
      return this.#onmessage;
    }

    #receive(raw) {
      if (raw === null || typeof raw !== "object" || typeof raw.index !== "number") {
        return;
      }
      var index = raw.index;
      if (index < this.#nextIndex || this.#pending.has(index)) {
        return;
      }
      if ("message" in raw) {
        this.#pending.set(index, { ready: true, skip: false, value: raw.message });
        this.#flush();
        return;
      }
      if (!("id" in raw)) {
        return;
      }
      var slot = { ready: false, skip: false, value: undefined };
      this.#pending.set(index, slot);
      var self = this;
      invoke("plugin:__channel__|fetch", null, { headers: { "Shell-Channel-Id": String(raw.id) } }).then(
        function (value) {
          slot.ready = true;
          slot.value = value;
          self.#flush();
        },
        function (reason) {
          // A lost payload must not hold back the messages behind it.
          console.error("channel " + self.id + ": message " + index + " lost: " + reason);
          slot.ready = true;
          slot.skip = true;
          self.#flush();
        }
      );
    }

    #flush() {
      for (;;) {
        var slot = this.#pending.get(this.#nextIndex);
        if (!slot || !slot.ready) {
          return;
        }
        this.#pending.delete(this.#nextIndex);
        this.#nextIndex += 1;
        if (slot.skip) {
          continue;
        }
        try {
          this.#onmessage(slot.value);
        } catch (e) {
          // Report it as uncaught without stalling the messages behind it.
          queueMicrotask(function () {
            throw e;
          });
        }
      }
    }

    toJSON() {
      return "__SHELL_CHANNEL__:" + this.id;
    }
  }

  function convertFileSrc(path, protocol) {
    if (protocol === undefined) {
      protocol = "asset";
    }
    return protocol + "://localhost/" + encodeURIComponent(path);
  }

  function eventPlugin() {
    return internals.plugins.event;
  }

  function unlisten(event, eventId) {
    var plugin = eventPlugin();
    if (plugin) {
      plugin.unregisterListener(event, eventId);
    }
    return invoke("plugin:event|unlisten", { event: event, eventId: eventId });
  }

  // Resolves to a function that stops the listener. Without a target the
  // shell delivers the event from any source.
  function listen(event, handler, options) {
    var handlerId = transformCallback(handler);
    var target = options ? options.target : undefined;
    return invoke("plugin:event|listen", { event: event, target: target, handler: handlerId }).then(
      function (eventId) {
        var plugin = eventPlugin();
        if (plugin) {
          plugin.registerListener(event, eventId, handlerId);
        }
        return function () {
          unregisterCallback(handlerId);
          return unlisten(event, eventId);
        };
      },
      function (reason) {
        unregisterCallback(handlerId);
        throw reason;
      }
    );
  }

  function emit(event, payload) {
    return invoke("plugin:event|emit", { event: event, payload: payload });
  }

  define("transformCallback", transformCallback);
  define("runCallback", runCallback);
  define("unregisterCallback", unregisterCallback);
  define("invoke", invoke);
  define("Channel", Channel);
  define("convertFileSrc", convertFileSrc);
  define("listen", listen);
  define("emit", emit);
  define("unlisten", unlisten);
})();
