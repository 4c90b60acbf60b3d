// A script for a debugger client (inspect_protocol.js): throws where its
// first argument says, after a throw it catches; nobody catches the second.
var which = typeof ti !== "undefined" ? ti.argv[0] : process.argv[2];
function openCamera(index) {
  throw new Error("no camera at index " + index);
}
function tryCamera() {
  try { openCamera(0); } catch (e) { return; }
}
if (which === "top") {
  tryCamera();
  openCamera(1);
}
if (which === "timer") setTimeout(function onTimer() { tryCamera(); openCamera(2); }, 1);
if (which === "rejection") (async function load() { openCamera(3); })();
if (which === "callback") {
  var module = require("com.velmora.ti.datacapture.core");
  module.emitFeedback('{"type":"beep"}', function answered() {
    tryCamera(); openCamera(4);
  });
}
