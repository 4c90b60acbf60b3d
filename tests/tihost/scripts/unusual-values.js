// Values that are awkward to print: a Symbol thrown through Java, lone
// surrogates on stdout and stderr, a Symbol thrown at the top.
var module = require("com.velmora.ti.datacapture.core");
try {
  module.emitFeedback("x", function () { throw Symbol("camera"); });
} catch (e) {
  console.log("caught: " + String(e));
}
console.log("lone high: \ud800 end");
console.error("lone low: \udc00 end");
throw Symbol("top");
