// The JVM ends the process itself when Java runs out of heap
// (-XX:+ExitOnOutOfMemoryError): a 40 MiB string is more than a 32 MiB heap holds.
var module = require("com.velmora.ti.datacapture.core");
console.log("before");
module.emitFeedback("x".repeat(40 * 1024 * 1024), null);
console.log("after");
