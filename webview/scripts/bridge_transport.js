// Bridge transport: sends one command call to the shell. The placeholder
// below is replaced by this launch's bridge key (a JSON string literal) when
// the script is rendered; the key stays inside this closure.
(function () {
  var invokeKey = __SHELL_INVOKE_KEY__;
  var internals = window.__SHELL_INTERNALS__;
  // Taken at document start, before any page script could replace them.
  var fetchImpl = window.fetch.bind(window);
  var HeadersImpl = window.Headers;
  var useScheme = true;

  function isBinary(payload) {
    return payload instanceof ArrayBuffer || payload instanceof Uint8Array;
  }

  function sendByMessage(message) {
    var payload = message.payload;
    if (isBinary(payload)) {
      // JSON has no bytes: send them as an array of numbers rather than lose them.
      payload = Array.from(payload instanceof Uint8Array ? payload : new Uint8Array(payload));
    }
    window.ipc.postMessage(
      JSON.stringify({
        cmd: message.cmd,
        callback: message.callback,
        error: message.error,
        payload: payload,
        options: message.options,
        invokeKey: invokeKey,
      })
    );
  }

  function contentType(response) {
    var value = response.headers.get("Content-Type") || "";
    return value.split(";")[0].trim().toLowerCase();
  }

  function deliver(response, message) {
    var id = response.headers.get("Shell-Response") === "ok" ? message.callback : message.error;
    var type = contentType(response);
    var body;
    if (type === "application/json") {
      body = response.json();
    } else if (type === "text/plain") {
      // Transport-level faults answer in plain text.
      body = response.text();
    } else {
      body = response.arrayBuffer();
    }
    return body.then(
      function (value) {
        internals.runCallback(id, value);
      },
      function (reason) {
        internals.runCallback(message.error, String(reason));
      }
    );
  }

  function sendByScheme(message) {
    var headers = new HeadersImpl(message.options && message.options.headers);
    var binary = isBinary(message.payload);
    headers.set("Content-Type", binary ? "application/octet-stream" : "application/json");
    headers.set("Shell-Callback", String(message.callback));
    headers.set("Shell-Error", String(message.error));
    headers.set("Shell-Invoke-Key", invokeKey);
    fetchImpl("ipc://localhost/" + encodeURIComponent(message.cmd), {
      method: "POST",
      body: binary ? message.payload : JSON.stringify(message.payload),
      headers: headers,
    }).then(
      function (response) {
        return deliver(response, message);
      },
      function () {
        // The scheme could not be reached at all (not an answer with an
        // error): use the script message from now on.
        useScheme = false;
        sendByMessage(message);
      }
    );
  }

  Object.defineProperty(internals, "postMessage", {
    value: function (message) {
      if (useScheme) {
        sendByScheme(message);
      } else {
        sendByMessage(message);
      }
    },
    enumerable: false,
    configurable: false,
    writable: false,
  });
})();
