// The module's thread calls the callback after the script and its queued
// callbacks have ended (ti.argv[0]: "late" or "shutdown").
var module = require("com.velmora.ti.datacapture.core");
module.emitFeedback(ti.argv[0], function () {});
console.log("script done");
