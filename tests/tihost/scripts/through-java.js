// A JavaScript error that crosses Java (a callback that throws inside the
// module's KrollFunction.call) comes back as itself, with its own stack.
var module = require("com.velmora.ti.datacapture.core");
function callback() { throw new Error("callback threw"); }
try {
  module.emitFeedback("x", callback);
} catch (e) {
  console.log("same stack: " + e.stack.split("\n").slice(0, 2).join(" | "));
}
