// Runs the page scripts in a bare JavaScript context with a scripted window,
// document and fetch, and checks what they send and how they answer.
// Usage: node page_scripts.test.js <folder of the scripts>
"use strict";
const test = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const vm = require("node:vm");

const scriptsDir = process.argv[2] || path.join(__dirname, "../../../shell/scripts");
const read = (name) => fs.readFileSync(path.join(scriptsDir, name), "utf8");
const CONFIG = { key: "0123456789abcdefghij", ipcBase: "ipc://localhost/", windowLabel: "main", webviewLabel: "main" };

// Events on the document as the page's scripts use them.
class CustomEvent {
  constructor(type, init = {}) {
    this.type = type;
    this.detail = init.detail;
    this.cancelable = !!init.cancelable;
    this.defaultPrevented = false;
  }
  preventDefault() {
    if (this.cancelable) this.defaultPrevented = true;
  }
}

function makeDocument(baseTarget = null) {
  const listeners = {};
  return {
    querySelector(selector) {
      return selector === "base" && baseTarget !== null ? { target: baseTarget } : null;
    },
    addEventListener(type, fn) {
      (listeners[type] = listeners[type] || []).push(fn);
    },
    dispatchEvent(event) {
      (listeners[event.type] || []).forEach((fn) => fn(event));
      return !event.defaultPrevented;
    },
  };
}

// A context with a window whose event listeners the test can call. A
// `document` given is shared with another context (a second script world).
function makeContext({ fetchImpl, baseTarget = null, document = makeDocument(baseTarget), extra = {} } = {}) {
  const listeners = {};
  const window = {
    addEventListener(type, fn) {
      (listeners[type] = listeners[type] || []).push(fn);
    },
  };
  const context = vm.createContext({
    window, document, console, URL, Headers, ArrayBuffer, Uint8Array, Promise, Map, Set, Object, JSON, String,
    CustomEvent, fetch: fetchImpl || (() => Promise.reject(new Error("no fetch"))), ...extra,
  });
  context.window.window = window;
  const run = (source) => vm.runInContext(source, context);
  const fire = (type, event) => (listeners[type] || []).forEach((fn) => fn(event));
  return { window, document, run, fire };
}

function withInternals(options) {
  const ctx = makeContext(options);
  ctx.run(read("internals.js").replace("__HOSTKIT_CONFIG__", JSON.stringify(CONFIG)));
  return ctx;
}

// The command bridge in a world of its own beside the page's internals, on
// the same document; `reply(message)` answers each message it posts.
function withBridge(reply, { origin = "hostkit://localhost", top = true, fetchImpl } = {}) {
  const page = withInternals({ fetchImpl });
  const posted = [];
  const bridge = makeContext({ document: page.document, extra: { location: { origin } } });
  bridge.window.webkit = {
    messageHandlers: {
      hostkit: {
        // The host's side of the wire: one string each way.
        postMessage: (text) => {
          const [origin, url, key, ...body] = text.split("\n");
          const message = { url, key, origin, body: body.join("\n") };
          posted.push(message);
          const { status, type, body: answer } = reply(message);
          return Promise.resolve(`${status} ${type}\n${answer}`);
        },
      },
    },
  };
  bridge.window.top = top ? bridge.window : {};
  bridge.run(
      read("command_bridge.js").replace(
        "__HOSTKIT_BRIDGE__",
        JSON.stringify({ origin: "hostkit://localhost", ipcBase: CONFIG.ipcBase, handler: "hostkit" })
      )
  );
  return { ...page, posted };
}

// A fake internals object that records invocations.
function withRecorder(answer = null, options = {}) {
  const ctx = makeContext(options);
  const calls = [];
  ctx.window.__HOSTKIT_INTERNALS__ = {
    metadata: { currentWindow: { label: "main" } },
    invoke(cmd, args) {
      // Arguments come from the page's realm: copy them into this one.
      calls.push({ cmd, args: JSON.parse(JSON.stringify(args)) });
      return Promise.resolve(typeof answer === "function" ? answer(cmd, args) : answer);
    },
  };
  return { ...ctx, calls };
}

function response(status, type, body) {
  return new Response(body, { status, headers: { "Content-Type": type } });
}

test("invoke posts JSON with the key and resolves with the answer", async () => {
  const sent = [];
  const { window } = withInternals({
    fetchImpl: async (url, init) => {
      sent.push({ url, init });
      return response(200, "application/json", '{"width":3}');
    },
  });
  const answer = await window.__HOSTKIT_INTERNALS__.invoke("plugin:window|inner_size", { label: "main" }, {
    headers: { "X-Extra": "1", "Hostkit-Invoke-Key": "forged" },
  });
  assert.deepEqual(answer, { width: 3 });
  assert.equal(sent[0].url, "ipc://localhost/plugin%3Awindow%7Cinner_size");
  assert.equal(sent[0].init.method, "POST");
  assert.equal(sent[0].init.body, '{"label":"main"}');
  const headers = new Headers(sent[0].init.headers);
  assert.equal(headers.get("content-type"), "application/json");
  assert.equal(headers.get("hostkit-invoke-key"), CONFIG.key);
  assert.equal(headers.get("x-extra"), "1");
});

test("invoke sends bytes raw and rejects with the error value", async () => {
  const sent = [];
  const { window } = withInternals({
    fetchImpl: async (url, init) => {
      sent.push(init);
      return response(400, "application/json", '"Command lx_save not found"');
    },
  });
  const bytes = new Uint8Array([1, 2, 3]);
  await assert.rejects(window.__HOSTKIT_INTERNALS__.invoke("lx_save", bytes), (e) => e === "Command lx_save not found");
  assert.equal(new Headers(sent[0].headers).get("content-type"), "application/octet-stream");
  assert.equal(new Headers(sent[0].headers).get("hostkit-invoke-key"), CONFIG.key);
  assert.equal(new Headers(sent[0].headers).get("hostkit-body-length"), "3");
  assert.equal(sent[0].body, bytes);
});

test("invoke gives binary answers as an ArrayBuffer and defaults args to {}", async () => {
  const sent = [];
  const { window } = withInternals({
    fetchImpl: async (url, init) => {
      sent.push(init);
      return response(200, "application/octet-stream", new Uint8Array([9, 8]));
    },
  });
  const answer = await window.__HOSTKIT_INTERNALS__.invoke("x");
  assert.deepEqual([...new Uint8Array(answer)], [9, 8]);
  assert.equal(sent[0].body, "{}");
});

test("JSON commands take the bridge and answer as by fetch; bytes and own headers go by fetch", async () => {
  const fetched = [];
  const answers = {
    "plugin:app|version": { status: 200, type: "application/json", body: '"0.3.1-beta"' },
    lx_set_background: { status: 400, type: "application/json", body: '"Command lx_set_background failed"' },
    test_bytes: { status: 200, type: "application/octet-stream", body: "\u0000\u0001\u00ff" },
    test_empty: { status: 200, type: "application/json; charset=utf-8", body: "" },
  };
  const { window, posted } = withBridge((m) => answers[decodeURIComponent(m.url.slice(CONFIG.ipcBase.length))], {
    fetchImpl: async (url, init) => {
      fetched.push(url);
      return response(200, "application/json", "7");
    },
  });
  const api = window.__HOSTKIT_INTERNALS__;
  assert.equal(await api.invoke("plugin:app|version", { a: [1, "é"] }), "0.3.1-beta");
  assert.deepEqual(posted[0], {
    url: "ipc://localhost/plugin%3Aapp%7Cversion",
    key: CONFIG.key,
    origin: "hostkit://localhost",
    body: '{"a":[1,"é"]}',
  });
  await assert.rejects(api.invoke("lx_set_background"), (e) => e === "Command lx_set_background failed");
  assert.deepEqual([...new Uint8Array(await api.invoke("test_bytes"))], [0, 1, 255]);
  assert.equal(await api.invoke("test_empty"), null);
  assert.equal(posted.length, 4);
  assert.deepEqual(fetched, []);

  assert.equal(await api.invoke("raw", new Uint8Array([1])), 7);
  assert.equal(await api.invoke("own_headers", {}, { headers: { "X-Caller": "page" } }), 7);
  window.fetch = (...args) => fetch(...args);
  assert.equal(await api.invoke("wrapped_fetch", {}), 7);
  assert.equal(posted.length, 4);
  assert.deepEqual(fetched, ["ipc://localhost/raw", "ipc://localhost/own_headers", "ipc://localhost/wrapped_fetch"]);
});

test("the bridge serves only a top frame of its own origin", async () => {
  for (const where of [{ origin: "http://127.0.0.1:8000" }, { origin: "null" }, { top: false }]) {
    const fetched = [];
    const { window, posted } = withBridge(() => ({ status: 200, type: "application/json", body: "1" }), {
      ...where,
      fetchImpl: async (url) => {
        fetched.push(url);
        return response(403, "application/json", '"refused"');
      },
    });
    await assert.rejects(window.__HOSTKIT_INTERNALS__.invoke("test_record"), (e) => e === "refused");
    assert.deepEqual(posted, [], JSON.stringify(where));
    assert.deepEqual(fetched, ["ipc://localhost/test_record"], JSON.stringify(where));
  }
});

test("callbacks run by id, once-callbacks only once", () => {
  const { window } = withInternals();
  const api = window.__HOSTKIT_INTERNALS__;
  const seen = [];
  const many = api.transformCallback((p) => seen.push(["many", p]));
  const once = api.transformCallback((p) => seen.push(["once", p]), true);
  assert.notEqual(many, once);
  api.runCallback(many, 1);
  api.runCallback(many, 2);
  api.runCallback(once, 3);
  api.runCallback(once, 4);
  api.unregisterCallback(many);
  api.runCallback(many, 5);
  assert.deepEqual(seen, [["many", 1], ["many", 2], ["once", 3]]);
  assert.equal(api.metadata.currentWindow.label, "main");
  assert.equal(api.metadata.currentWebview.label, "main");
});

test("channel messages arrive in order, parked ones fetched", async () => {
  let release;
  const gate = new Promise((resolve) => (release = resolve));
  const fetched = [];
  const { window } = withInternals({
    fetchImpl: async (url, init) => {
      fetched.push([url, init.body]);
      await gate;
      return response(200, "application/json", '{"big":true}');
    },
  });
  const api = window.__HOSTKIT_INTERNALS__;
  const seen = [];
  const channel = api.transformCallback((m) => seen.push(m));
  api.channelData(channel, 0, 7);
  api.channelMessage(channel, 1, { small: 1 });
  assert.deepEqual(seen, []);  // the parked one comes first
  release();
  await new Promise((resolve) => setTimeout(resolve, 10));
  assert.deepEqual(seen, [{ big: true }, { small: 1 }]);
  assert.deepEqual(fetched, [["ipc://localhost/plugin%3A__HOSTKIT_CHANNEL__%7Cfetch", '{"id":7}']]);
});

function link(href, target = "") {
  return { localName: "a", href, target };
}

function click(overrides) {
  const event = {
    defaultPrevented: false, button: 0, metaKey: false, altKey: false, ctrlKey: false, shiftKey: false,
    prevented: false,
    preventDefault() { this.prevented = true; },
    ...overrides,
  };
  if (!event.composedPath) {
    const path = overrides.path || [];
    event.composedPath = () => path;
  }
  return event;
}

test("opener takes over new-window clicks on web, mail and phone links only", () => {
  const span = { localName: "span" };
  const cases = [
    ["blank https", { path: [span, link("https://lorivex.app/a?b=1", "_blank")] }, true],
    ["blank mailto", { path: [link("mailto:a@b.c", "_blank")] }, true],
    ["blank tel", { path: [link("tel:+123", "_blank")] }, true],
    ["blank http", { path: [link("http://x.y/", "_blank")] }, true],
    ["blank blob", { path: [link("blob:hostkit://localhost/1", "_blank")] }, false],
    ["blank file", { path: [link("file:///etc/hosts", "_blank")] }, false],
    ["same window", { path: [link("https://x.y/")] }, false],
    ["ctrl", { path: [link("https://x.y/")], ctrlKey: true }, true],
    ["shift", { path: [link("https://x.y/")], shiftKey: true }, true],
    ["meta", { path: [link("https://x.y/", "_blank")], metaKey: true }, false],
    ["alt", { path: [link("https://x.y/", "_blank")], altKey: true }, false],
    ["middle button", { path: [link("https://x.y/", "_blank")], button: 1 }, false],
    ["already handled", { path: [link("https://x.y/", "_blank")], defaultPrevented: true }, false],
    ["no address", { path: [link("", "_blank")] }, false],
    ["not a link", { path: [span] }, false],
    ["own target wins over base", { path: [link("https://x.y/", "_self")], base: "_blank" }, false],
    ["base target", { path: [link("https://x.y/")], base: "_blank" }, true],
    ["upper-case blank", { path: [link("https://x.y/", "_BLANK")] }, true],
    ["mixed-case blank", { path: [link("https://x.y/", "_bLaNk")] }, true],
    ["upper-case base target", { path: [link("https://x.y/")], base: "_Blank" }, true],
    ["Kelvin sign is no k", { path: [link("https://x.y/", "_blan\u212A")] }, false],
    ["Kelvin sign in base target", { path: [link("https://x.y/")], base: "_BLAN\u212A" }, false],
    ["blank with a space", { path: [link("https://x.y/", "_blank ")] }, false],
  ];
  for (const [name, overrides, taken] of cases) {
    const ctx = withRecorder(null, { baseTarget: overrides.base === undefined ? null : overrides.base });
    ctx.run(read("opener_click.js"));
    const event = click(overrides);
    ctx.fire("click", event);
    assert.equal(event.prevented, taken, name);
    assert.equal(ctx.calls.length, taken ? 1 : 0, name);
    if (taken) {
      assert.equal(ctx.calls[0].cmd, "plugin:opener|open_url", name);
      assert.equal(ctx.calls[0].args.url, overrides.path.find((n) => n.localName === "a").href, name);
    }
  }
});

test("alert and confirm go through the message dialog", async () => {
  const ctx = withRecorder((cmd, args) => (args.message === "yes?" ? "Ok" : "Cancel"));
  ctx.run(read("dialog.js"));
  assert.equal(ctx.window.alert("Saved"), undefined);
  assert.deepEqual(ctx.calls[0], { cmd: "plugin:dialog|message", args: { message: "Saved" } });
  assert.equal(await ctx.window.confirm("yes?"), true);
  assert.equal(await ctx.window.confirm("no?"), false);
  assert.deepEqual(ctx.calls[2].args, { message: "no?", buttons: "OkCancel" });
});

function element(localName, attributes = {}, parent = null) {
  return {
    nodeType: 1, localName, parentElement: parent, isContentEditable: false,
    hasAttribute: (n) => n in attributes,
    getAttribute: (n) => (n in attributes ? attributes[n] : null),
  };
}

test("drag regions drag, double clicks toggle maximize, controls keep their clicks", () => {
  const bar = element("header", { "data-hostkit-drag-region": "" });
  const title = element("span", {}, bar);
  const button = element("button", {}, bar);
  const icon = element("svg", {}, button);
  const optOut = element("div", { "data-hostkit-drag-region": "false" }, bar);
  const outside = element("main");
  const cases = [
    ["on region", { target: bar }, "plugin:window|start_dragging"],
    ["inside region", { target: title }, "plugin:window|start_dragging"],
    ["double click", { target: title, detail: 2 }, "plugin:window|internal_toggle_maximize"],
    ["right button", { target: title, button: 2 }, null],
    ["button in region", { target: icon }, null],
    ["opted out", { target: optOut }, null],
    ["outside", { target: outside }, null],
  ];
  for (const [name, overrides, expected] of cases) {
    const ctx = withRecorder();
    ctx.run(read("drag_region.js"));
    const event = { button: 0, detail: 1, prevented: false, preventDefault() { this.prevented = true; }, ...overrides };
    ctx.fire("mousedown", event);
    assert.deepEqual(ctx.calls.map((c) => c.cmd), expected ? [expected] : [], name);
    if (expected) assert.deepEqual(ctx.calls[0].args, { label: "main" }, name);
  }
});

// The own-page wrapper as the host fills it for "hostkit://localhost".
function ownPageMessage(whenLoaded, message) {
  return read("own_page_message.js")
    .replace("__HOSTKIT_PROTOCOL__", JSON.stringify("hostkit:"))
    .replace("__HOSTKIT_HOST__", JSON.stringify("localhost"))
    .replace("__HOSTKIT_WHEN_LOADED__", String(whenLoaded))
    .replace("__HOSTKIT_MESSAGE__", message + "\n");
}

function pageContext(protocol, host, readyState, consoleImpl = console) {
  const context = vm.createContext({ console: consoleImpl, location: { protocol, host }, document: { readyState } });
  context.window = context;
  return context;
}

test("a host message runs only in a page of the own origin, loaded where asked", () => {
  const cases = [
    ["own, loaded", "hostkit:", "localhost", "complete", true, true],
    ["own, still loading, loaded asked", "hostkit:", "localhost", "interactive", true, false],
    ["own, still loading, any page", "hostkit:", "localhost", "loading", false, true],
    ["other host", "hostkit:", "localhost.evil.test", "complete", false, false],
    ["other port", "hostkit:", "localhost:8080", "complete", false, false],
    ["other scheme", "http:", "localhost", "complete", false, false],
  ];
  for (const [name, protocol, host, readyState, whenLoaded, runs] of cases) {
    const context = pageContext(protocol, host, readyState);
    context.ran = 0;
    // A message may end in a line comment.
    const value = vm.runInContext(ownPageMessage(whenLoaded, "window.ran += 1; // ran"), context);
    assert.equal(value, runs, name);
    assert.equal(context.ran, runs ? 1 : 0, name);
  }
  // A message that throws still counts as run: the page had it.
  const context = pageContext("hostkit:", "localhost", "complete", { error() {} });
  assert.equal(vm.runInContext(ownPageMessage(true, "throw new Error('listener failed');"), context), true);
});
