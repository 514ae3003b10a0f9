// The page's side of the command channel: invoke, callbacks, channels and the
// labels of the window and web view the page lives in.
(function () {
  "use strict";
  if (window.__HOSTKIT_INTERNALS__) return;

  // Filled in by the host: { key, ipcBase, windowLabel, webviewLabel }.
  const config = __HOSTKIT_CONFIG__;

  const callbacks = new Map();
  let nextCallbackId = 1;

  function transformCallback(callback, once) {
    const id = nextCallbackId++;
    callbacks.set(id, { callback: callback, once: !!once });
    return id;
  }

  function unregisterCallback(id) {
    callbacks.delete(id);
  }

  // The one way the host talks to the page.
  function runCallback(id, payload) {
    const entry = callbacks.get(id);
    if (!entry) return;
    if (entry.once) callbacks.delete(id);
    try {
      if (typeof entry.callback === "function") entry.callback(payload);
    } catch (error) {
      console.error(error);
    }
  }

  function isBytes(value) {
    return value instanceof ArrayBuffer || ArrayBuffer.isView(value);
  }

  function mediaType(contentType) {
    return (contentType || "").split(";")[0].trim();
  }

  function parseAnswer(text) {
    if (text === "") return null;
    try {
      return JSON.parse(text);
    } catch (error) {
      return text;
    }
  }

  async function readAnswer(response) {
    if (mediaType(response.headers.get("Content-Type")) === "application/octet-stream")
      return response.arrayBuffer();
    return parseAnswer(await response.text());
  }

  // JSON commands of the page's own top frame travel as script messages,
  // about twice as fast as a fetch: a bridge in a script world of its own
  // takes them (only in the top frame, only on the asset origin) and the host
  // answers them through the same handler as the fetch route. Raw bytes, a
  // caller's own headers, a wrapped fetch and pages without the bridge go by
  // fetch.
  const bridged = new Map();
  let nextBridged = 1;
  // A page that wraps fetch (to watch or change its requests) keeps seeing
  // its commands there.
  const browserFetch = window.fetch;

  document.addEventListener("hostkit:answer", function (event) {
    const answer = event.detail;
    const settle = answer && bridged.get(answer.id);
    if (!settle) return;
    bridged.delete(answer.id);
    settle(answer);
  });

  // The answer of a bridged command as the fetch route reads it: raw bytes
  // arrive as one character per byte.
  function bridgedValue(answer) {
    if (answer.failure !== undefined) throw new TypeError(answer.failure);
    let value;
    if (mediaType(answer.type) === "application/octet-stream") {
      const bytes = new Uint8Array(answer.body.length);
      for (let i = 0; i < bytes.length; i++) bytes[i] = answer.body.charCodeAt(i);
      value = bytes.buffer;
    } else {
      value = parseAnswer(answer.body);
    }
    if (answer.status < 200 || answer.status > 299) throw value;
    return value;
  }

  // The answer's promise, or null when no bridge took the command.
  function invokeBridged(cmd, body) {
    const id = nextBridged++;
    const answered = new Promise(function (resolve) {
      bridged.set(id, resolve);
    });
    const request = new CustomEvent("hostkit:command", {
      detail: { id: id, cmd: cmd, body: body, key: config.key },
      cancelable: true,
    });
    if (document.dispatchEvent(request)) {
      bridged.delete(id);
      return null;
    }
    return answered.then(bridgedValue);
  }

  async function invoke(cmd, args = {}, options) {
    const raw = isBytes(args);
    const type = raw ? "application/octet-stream" : "application/json";
    const body = raw ? args : JSON.stringify(args === undefined ? {} : args);
    if (!raw && !(options && options.headers) && window.fetch === browserFetch) {
      const answer = invokeBridged(cmd, body);
      if (answer) return answer;
    }
    // A plain object is the cheap case; a Headers object only when the
    // caller brings headers of its own (names without regard to case).
    let headers;
    if (options && options.headers) {
      headers = new Headers(options.headers);
      headers.set("Content-Type", type);
      headers.set("Hostkit-Invoke-Key", config.key);
    } else {
      headers = { "Content-Type": type, "Hostkit-Invoke-Key": config.key };
    }
    // The engine sends no Content-Length with these requests: declared here,
    // the length lets the host read a large body into one buffer of its size.
    if (raw) {
      const length = String(body.byteLength);
      if (headers instanceof Headers) headers.set("Hostkit-Body-Length", length);
      else headers["Hostkit-Body-Length"] = length;
    }
    const response = await fetch(config.ipcBase + encodeURIComponent(cmd), {
      method: "POST",
      body: body,
      headers: headers,
    });
    const value = await readAnswer(response);
    if (!response.ok) throw value;
    return value;
  }

  // Channel messages arrive inline or as a parked item the page fetches;
  // either way they reach the channel's callback in the order sent.
  const channels = new Map();

  function channelState(channelId) {
    let state = channels.get(channelId);
    if (!state) {
      state = { next: 0, pending: new Map() };
      channels.set(channelId, state);
    }
    return state;
  }

  function settleChannel(channelId, index, delivered, message) {
    const state = channelState(channelId);
    state.pending.set(index, { delivered: delivered, message: message });
    while (state.pending.has(state.next)) {
      const item = state.pending.get(state.next);
      state.pending.delete(state.next);
      state.next += 1;
      if (item.delivered) runCallback(channelId, item.message);
    }
  }

  function channelMessage(channelId, index, message) {
    settleChannel(channelId, index, true, message);
  }

  function channelData(channelId, index, dataId) {
    invoke("plugin:__HOSTKIT_CHANNEL__|fetch", { id: dataId }).then(
      function (message) {
        settleChannel(channelId, index, true, message);
      },
      function (error) {
        console.error(error);
        settleChannel(channelId, index, false, undefined);
      }
    );
  }

  const internals = {
    invoke: invoke,
    transformCallback: transformCallback,
    unregisterCallback: unregisterCallback,
    runCallback: runCallback,
    channelMessage: channelMessage,
    channelData: channelData,
    metadata: Object.freeze({
      currentWindow: Object.freeze({ label: config.windowLabel }),
      currentWebview: Object.freeze({ windowLabel: config.windowLabel, label: config.webviewLabel }),
    }),
  };
  Object.defineProperty(window, "__HOSTKIT_INTERNALS__", {
    value: Object.freeze(internals),
    writable: false,
    configurable: false,
  });
})();
