// A script for a debugger client that stops reading (inspect_protocol.js):
// prints far more than the debugger's bound on what waits for a client.
var line = new Array(16 * 1024).join("x");
for (var i = 0; i < 3000; i++) console.log(i + line);
console.log("script done");
