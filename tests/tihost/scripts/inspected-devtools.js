// A script for the DevTools frontend (inspect_devtools.js): a console line,
// then a timer or a callback handed to Java that throws, nobody catching it.
var which = ti.argv[0];
console.log("app line");
function openCamera(index) {
  throw new Error("no camera at index " + index);
}
function setLater() {
  setTimeout(function later() {
    console.log("timer ran");
    openCamera(2);
  }, 1);
}
function handToJava() {
  require("com.velmora.ti.datacapture.core").emitFeedback('{"type":"beep"}', function answered() {
    openCamera(4);
  });
}
if (which === "timer") setLater(); else handToJava();
