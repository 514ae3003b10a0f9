// A message from the host for the program's own page. It runs only while the
// page is of the own origin (the location, which page scripts cannot change,
// tells) and, where the host asks for it, only once the page has completely
// loaded, so its listeners are in place. The value tells the host whether
// the message ran.
(function () {
  "use strict";
  if (location.protocol !== __HOSTKIT_PROTOCOL__ || location.host !== __HOSTKIT_HOST__) {
    return false;
  }
  if (__HOSTKIT_WHEN_LOADED__ && document.readyState !== "complete") return false;
  try {
    __HOSTKIT_MESSAGE__
  } catch (error) {
    console.error(error);
  }
  return true;
})();
