// Marks the entry page as ready once the document has loaded, so the host
// and tests can tell the embedded files were served and ran.
function markReady() {
  document.documentElement.dataset.lorivexReady = "true";
  window.dispatchEvent(new CustomEvent("lorivex:ready"));
  // Visible on stdout only when the host logs page messages (start-up figures).
  console.log("lorivex: entry page ready");
}

if (document.readyState === "loading") {
  document.addEventListener("DOMContentLoaded", markReady, { once: true });
} else {
  markReady();
}
