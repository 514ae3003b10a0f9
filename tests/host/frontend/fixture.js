// A small front end for the program's window tests. Every line it logs
// starts with "lx-fixture " so a test can find it in the program's output.
(function () {
  function log(text) {
    console.log("lx-fixture " + text);
  }

  function logCurrent() {
    window.__HOSTKIT_INTERNALS__.invoke("plugin:deep-link|get_current", {}).then(
      function (current) {
        log("current " + JSON.stringify(current));
      },
      function (error) {
        log("current-error " + JSON.stringify(String(error)));
      }
    );
  }

  // A link to "lorivex://fixture/visit?<address>" takes the page there.
  var visit = "lorivex://fixture/visit?";

  window.addEventListener("lx:deep-link", function (event) {
    log("deep-link " + JSON.stringify(event.detail));
    var link = String(event.detail[0]);
    if (link.indexOf(visit) === 0) {
      location.href = decodeURIComponent(link.slice(visit.length));
      return;
    }
    logCurrent();
  });
  log("listening");

  // What the page sees of the desktop's light or dark preference.
  var dark = window.matchMedia("(prefers-color-scheme: dark)");
  function logScheme(what) {
    log(what + " " + (dark.matches ? "dark" : "light"));
  }
  logScheme("color-scheme");
  dark.addEventListener("change", function () {
    logScheme("color-scheme-changed");
  });

  window.addEventListener("load", function () {
    log("loaded");
    logCurrent();
  });
})();
