// A hostile page: when the program was started with the deep link
// "lorivex://fixture/hostile-bodies" it sends command bodies nested far too
// deep and logs each answer. Its lines start with "lx-fixture hostile ".
(function () {
  "use strict";
  const internals = window.__HOSTKIT_INTERNALS__;

  function log(text) {
    console.log("lx-fixture hostile " + text);
  }

  function nested(depth) {
    return "[".repeat(depth) + "]".repeat(depth);
  }

  function depthOf(value) {
    let depth = 0;
    while (Array.isArray(value)) {
      depth += 1;
      value = value[0];
    }
    return depth;
  }

  // invoke() writes the arguments with JSON.stringify; a page can make that
  // any text at all, nested deeper than stringify itself could go.
  function invokeWithBody(command, text) {
    const stringify = JSON.stringify;
    JSON.stringify = function () {
      return text;
    };
    try {
      return internals.invoke(command, {});
    } finally {
      JSON.stringify = stringify;
    }
  }

  async function answer(promise) {
    try {
      return "ok " + JSON.stringify(await promise);
    } catch (error) {
      return "error " + String(error);
    }
  }

  async function run() {
    let afterArrived;
    const after = new Promise(function (resolve) {
      afterArrived = resolve;
    });
    const handler = internals.transformCallback(function (event) {
      if (event.payload === "after") {
        log("event after");
        afterArrived();
      } else {
        log("event depth " + depthOf(event.payload));
      }
    });
    await internals.invoke("plugin:event|listen", {
      event: "hostile",
      target: { kind: "Any" },
      handler: handler,
    });

    const deep = nested(200000);
    const bodies = [
      ["lx_set_background", '{"dark":' + deep + "}"],
      // Valid arguments beside a deep extra value: refused, so nothing changes.
      ["lx_set_background", '{"dark":true,"preference":"dark","extra":' + deep + "}"],
      ["plugin:event|emit", '{"event":"hostile","payload":' + deep + "}"],
      ["plugin:window|theme", '{"label":' + deep + "}"],
    ];
    for (const [command, body] of bodies) {
      log(command + " " + (await answer(invokeWithBody(command, body))));
    }
    // At the limit (128 levels with the arguments object) the payload arrives whole.
    const atLimit = '{"event":"hostile","payload":' + nested(127) + "}";
    log("limit " + (await answer(invokeWithBody("plugin:event|emit", atLimit))));
    log("theme " + (await answer(internals.invoke("plugin:window|theme", {}))));
    await internals.invoke("plugin:event|emit", { event: "hostile", payload: "after" });
    await after;
    log("done");
  }

  window.addEventListener("load", function () {
    internals.invoke("plugin:deep-link|get_current", {}).then(function (current) {
      if (Array.isArray(current) && current[0] === "lorivex://fixture/hostile-bodies") {
        run().catch(function (error) {
          log("failed " + String(error));
        });
      }
    });
  });
})();
