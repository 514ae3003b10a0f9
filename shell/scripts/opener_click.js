// Opens web, mail and telephone links that would open a new window with the
// system's default handler instead of inside the web view.
(function () {
  "use strict";
  const PROTOCOLS = new Set(["http:", "https:", "mailto:", "tel:"]);

  function linkOf(event) {
    const path = typeof event.composedPath === "function" ? event.composedPath() : [event.target];
    for (const node of path) {
      if (!node || (node.localName !== "a" && node.localName !== "area")) continue;
      if (typeof node.href === "string" && node.href !== "") return node;
    }
    return null;
  }

  // "_blank" is an HTML keyword: ASCII case-insensitive. A regular
  // expression's "i" without "u" folds ASCII letters only, so the Kelvin sign
  // does not pass for "k" as it would after toLowerCase().
  const BLANK = /^_blank$/i;

  function baseTarget() {
    const base = document.querySelector("base");
    return base ? base.target : "";
  }

  window.addEventListener("click", function (event) {
    if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) return;
    const link = linkOf(event);
    if (!link) return;
    const target = link.target || baseTarget();
    if (!(BLANK.test(target) || event.ctrlKey || event.shiftKey)) return;
    let url;
    try {
      url = new URL(link.href);
    } catch (error) {
      return;
    }
    if (!PROTOCOLS.has(url.protocol)) return;
    event.preventDefault();
    // Fire and forget: the page does not wait for the system's handler.
    window.__HOSTKIT_INTERNALS__
      .invoke("plugin:opener|open_url", { url: link.href })
      .catch(function (error) {
        console.error(error);
      });
  });
})();
