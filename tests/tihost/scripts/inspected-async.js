// A script for a debugger client (inspect_protocol.js): a timer and a
// callback handed to Java, whose functions hold breakpoints.
var which = typeof ti !== "undefined" ? ti.argv[0] : process.argv[2];
function setLater() {
  setTimeout(function later() {
    console.log("timer ran");
  }, 1);
}
function handToJava() {
  require("com.velmora.ti.datacapture.core").emitFeedback('{"type":"beep"}', function answered(answer) {
    console.log("callback " + answer);
  });
}
if (which === "timer") setLater();
if (which === "callback") handToJava();
console.log("script done");
// A timer set by a timer's function: its async frame is where that
// function set it.
function chain() {
  setTimeout(function first() {
    setTimeout(function second() {
      console.log("chained");
    }, 1);
  }, 1);
}
if (which === "chain") chain();
