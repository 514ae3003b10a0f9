// Title-bar dragging for frameless windows. An element marked with
// data-hostkit-drag-region, or any element inside one, drags the window with
// the main button; a double click toggles maximize. The nearest marked
// element decides, so data-hostkit-drag-region="false" opts a part out, and
// controls (buttons, links, fields) inside a region keep their clicks.
(function () {
  "use strict";
  const ATTRIBUTE = "data-hostkit-drag-region";
  const CONTROLS = new Set(["a", "button", "input", "select", "textarea", "label", "option"]);

  function dragRegionOf(target) {
    for (let node = target; node && node.nodeType === 1; node = node.parentElement) {
      if (node.hasAttribute(ATTRIBUTE)) {
        return node.getAttribute(ATTRIBUTE) === "false" ? null : node;
      }
      if (CONTROLS.has(node.localName) || node.isContentEditable) return null;
    }
    return null;
  }

  function send(cmd) {
    const internals = window.__HOSTKIT_INTERNALS__;
    internals
      .invoke(cmd, { label: internals.metadata.currentWindow.label })
      .catch(function (error) {
        console.error(error);
      });
  }

  window.addEventListener("mousedown", function (event) {
    if (event.button !== 0 || !dragRegionOf(event.target)) return;
    event.preventDefault();
    if (event.detail === 2) {
      send("plugin:window|internal_toggle_maximize");
    } else {
      send("plugin:window|start_dragging");
    }
  });
})();
