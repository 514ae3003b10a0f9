// alert and confirm through the native message dialog.
(function () {
  "use strict";
  function text(message) {
    return message === undefined ? "" : String(message);
  }

  // Returns at once; the dialog shows on its own.
  window.alert = function (message) {
    window.__HOSTKIT_INTERNALS__
      .invoke("plugin:dialog|message", { message: text(message) })
      .catch(function (error) {
        console.error(error);
      });
  };

  // Asynchronous here: resolves to whether the user chose "Ok".
  window.confirm = function (message) {
    return window.__HOSTKIT_INTERNALS__
      .invoke("plugin:dialog|message", { message: text(message), buttons: "OkCancel" })
      .then(function (answer) {
        return answer === "Ok";
      });
  };
})();
