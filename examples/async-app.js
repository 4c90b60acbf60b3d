// An app whose module answers asynchronously: frames from a worker thread
// and the camera state from an executor arrive after the script has ended,
// and ti-host runs until the last one is in.
var module = require("com.velmora.ti.datacapture.core");
console.log("dataCaptureVersion: " + module.dataCaptureVersion);

module.emitFeedback('{"frames": 4}', function (frame) {
  console.log("frame " + JSON.parse(frame).frame);
});
console.log("camera state now: " + module.getCurrentCameraState("{}", function (state) {
  console.log("camera state later: " + state);
}));

// Timers run in the same loop; a promise waits for the next answer.
setTimeout(function () { console.log("a timer at 100 ms"); }, 100);
new Promise(function (resolve) { module.emitFeedback('{"frames": 1}', resolve); })
  .then(function (frame) { console.log("awaited " + frame); });
console.log("script done");
