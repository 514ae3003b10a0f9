// Runs an entry page's inline theme script in a bare JavaScript context with
// a minimal document, local storage and media query, once per set-up, and
// prints what each run set, one JSON line per set-up.
//   node theme_script_harness.js PAGE.html '[{"stored": "dark", "prefersDark": false}]'
"use strict";
const fs = require("fs");
const vm = require("vm");

const html = fs.readFileSync(process.argv[2], "utf8");
const setups = JSON.parse(process.argv[3]);
const match = /<script>([\s\S]*?)<\/script>/.exec(html);
if (!match) {
  console.error("no inline script");
  process.exit(2);
}

function run(setup) {
  const classes = new Set();
  const root = {
    dataset: {},
    style: {},
    classList: {
      toggle(name, on) {
        if (on) classes.add(name);
        else classes.delete(name);
      },
      add(name) {
        classes.add(name);
      },
      remove(name) {
        classes.delete(name);
      },
    },
  };
  const localStorage = {
    getItem(key) {
      if (setup.storageThrows) throw new Error("storage disabled");
      return key === "lorivex.theme" && setup.stored !== undefined ? setup.stored : null;
    },
  };
  const window = {
    localStorage,
    matchMedia(query) {
      return { matches: query === "(prefers-color-scheme: dark)" && !!setup.prefersDark };
    },
  };
  const context = { window, localStorage, document: { documentElement: root } };
  window.document = context.document;
  vm.runInNewContext(match[1], context);
  console.log(
    JSON.stringify({
      theme: root.dataset.theme,
      dark: classes.has("dark"),
      colorScheme: root.style.colorScheme,
    }),
  );
}

for (const setup of setups) run(setup);
