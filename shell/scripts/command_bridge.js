// Carries the page's JSON commands to the host as script messages. Runs in a
// script world of its own, which the page's scripts cannot reach, and only in
// the top frame; it serves only a document of the asset origin, so no other
// frame and no other origin can use this route. The host answers each
// message through the same handler as a fetch of the command address.
(function () {
  "use strict";
  // Filled in by the host: { origin, ipcBase, handler }.
  const settings = __HOSTKIT_BRIDGE__;
  if (window.top !== window || location.origin !== settings.origin) return;
  const handlers = window.webkit && window.webkit.messageHandlers;
  const host = handlers && handlers[settings.handler];
  if (!host) return;

  function answer(id, detail) {
    detail.id = id;
    document.dispatchEvent(new CustomEvent("hostkit:answer", { detail: detail }));
  }

  document.addEventListener("hostkit:command", function (event) {
    // The detail arrives as a copy made for this world.
    const request = event.detail;
    if (!event.cancelable || !request || typeof request.id !== "number") return;
    if (typeof request.cmd !== "string" || typeof request.body !== "string") return;
    // Each field but the last ends at a line break on the way to the host.
    if (typeof request.key !== "string" || request.key.indexOf("\n") !== -1) return;
    // Taken: the page's side waits for the answer instead of fetching.
    event.preventDefault();
    // One string each way: origin, command address, key and body go out;
    // "<status> <type>" and the body come back.
    const url = settings.ipcBase + encodeURIComponent(request.cmd);
    host
      .postMessage(location.origin + "\n" + url + "\n" + request.key + "\n" + request.body)
      .then(
        function (reply) {
          const space = reply.indexOf(" ");
          const line = reply.indexOf("\n");
          answer(request.id, {
            status: Number(reply.slice(0, space)),
            type: reply.slice(space + 1, line),
            body: reply.slice(line + 1),
          });
        },
        function (error) {
          answer(request.id, { failure: String((error && error.message) || error) });
        }
      );
  });
})();
