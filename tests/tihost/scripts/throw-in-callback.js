var module = require("com.velmora.ti.datacapture.core");
module.emitFeedback("{}", function (result) {
  throw new Error("callback refused " + result);
});
console.log("script done");
