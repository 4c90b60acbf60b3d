// Calls every member of the live module object as an app would, with the
// demo module answering, and reports the typeof of what comes back, for
// comparison with the declared types (check_types.cmake): "<member> value
// <typeof>" for a property, "<member> result <typeof>" for a method's result
// and "<member> callback <typeof>" for the value its callback is called with
// (null reported as "null"), one line each, once every callback has answered.
var core = require("com.velmora.ti.datacapture.core");

var CALLBACK = {};
var position = JSON.stringify({ position: "worldFacing" });
var quadrilateral = JSON.stringify({
  topLeft: { x: 0, y: 0 }, topRight: { x: 100, y: 0 },
  bottomRight: { x: 100, y: 50 }, bottomLeft: { x: 0, y: 50 }
});
// The calls in an order the demo module accepts (a context before its update).
var calls = [
  ["createContextFromJson", JSON.stringify({ scale: 2 }), CALLBACK],
  ["updateContextFromJson", JSON.stringify({ scale: 1 }), CALLBACK],
  ["emitFeedback", JSON.stringify({ type: "vibration" }), CALLBACK],
  ["defaults"],
  ["getViewPointForFramePoint", JSON.stringify({ x: 1, y: 2 }), CALLBACK],
  ["getCurrentCameraState", position, CALLBACK],
  ["isTorchAvailable", position, CALLBACK],
  ["getViewQuadrilateralForFrameQuadrilateral", quadrilateral, CALLBACK],
  ["getOpenSourceSoftwareLicenseInfo"],
  ["selectZoomLevel", 2.3],
  ["createTitaniumDataCaptureView", { width: 320 }]
];
var properties = ["dataCaptureVersion", "TitaniumDataCaptureView", "invocationAPIs", "apiName"];

function typeName(value) {
  return value === null ? "null" : typeof value;
}

var lines = [];
var pending = 0;
function report() {
  lines.sort();
  lines.forEach(function (line) { console.log(line); });
}

properties.forEach(function (name) {
  lines.push(name + " value " + typeName(core[name]));
});
calls.forEach(function (call) {
  var name = call[0];
  var args = call.slice(1).map(function (arg) {
    if (arg !== CALLBACK) return arg;
    pending++;
    return function (value) {
      lines.push(name + " callback " + typeName(value));
      if (--pending === 0) report();
    };
  });
  lines.push(name + " result " + typeName(core[name].apply(core, args)));
});
if (pending === 0) report();
