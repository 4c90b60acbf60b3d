// Promises rejected with nobody to handle them (ti.argv[0] chooses how).
var module = require("com.velmora.ti.datacapture.core");
var ways = {
  reject: function () { Promise.reject(new Error("no camera")); },
  async: function () {
    async function open() { throw new Error("camera busy"); }
    open();
  },
  value: function () { Promise.reject(42); },
  // The callback resolves the promise; the handler after it throws.
  afterCallback: function () {
    new Promise(function (resolve) { module.emitFeedback("{}", resolve); })
      .then(function (answer) { module.updateContextFromJson(answer, null); });
  },
  // Handled, at once or later in the same turn: no failure.
  handled: function () {
    Promise.reject(new Error("seen")).catch(function () {});
    var later = Promise.reject(new Error("seen later"));
    later.then(null, function () { console.log("handled later"); });
  }
};
ways[ti.argv[0]]();
console.log("script done");
