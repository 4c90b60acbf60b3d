// A tour of the data capture module: every method, the version property, and
// both ways to create a data capture view. Run it with ti-host (see
// README.md); an optional first argument is the zoom level to ask for.
//
// Callbacks are answered by the Java module asynchronously, so their lines
// come after the script's own, in the order the calls were made.
var module = require("com.velmora.ti.datacapture.core");

function show(label, value) {
  console.log(label + ": " + (typeof value === "string" ? value : JSON.stringify(value)));
}

function callback(name) {
  return function (result) {
    show("callback " + name, result);
  };
}

// The property and the methods without arguments.
show("dataCaptureVersion", module.dataCaptureVersion);
show("defaults", JSON.parse(module.defaults()).Camera.availablePositions);
show("getOpenSourceSoftwareLicenseInfo", module.getOpenSourceSoftwareLicenseInfo());

// A context that doubles frame coordinates and turns the world-facing camera on.
show("createContextFromJson",
     module.createContextFromJson(
         JSON.stringify({ scale: 2, cameraPosition: "worldFacing", cameraState: "on" }),
         callback("createContextFromJson")));

show("getViewPointForFramePoint",
     module.getViewPointForFramePoint(JSON.stringify({ x: 10, y: 20.5 }),
                                      callback("getViewPointForFramePoint")));

var quadrilateral = {
  topLeft: { x: 0, y: 0 },
  topRight: { x: 100, y: 0 },
  bottomRight: { x: 100, y: 50 },
  bottomLeft: { x: 0, y: 50 }
};
show("getViewQuadrilateralForFrameQuadrilateral",
     module.getViewQuadrilateralForFrameQuadrilateral(
         JSON.stringify(quadrilateral), callback("getViewQuadrilateralForFrameQuadrilateral")));

show("getCurrentCameraState",
     module.getCurrentCameraState(JSON.stringify({ position: "worldFacing" }),
                                  callback("getCurrentCameraState")));

show("isTorchAvailable(worldFacing)",
     module.isTorchAvailable(JSON.stringify({ position: "worldFacing" }),
                             callback("isTorchAvailable")));
show("isTorchAvailable(userFacing)",
     module.isTorchAvailable(JSON.stringify({ position: "userFacing" }), null));

show("updateContextFromJson",
     module.updateContextFromJson(JSON.stringify({ scale: 1 }), callback("updateContextFromJson")));
show("getViewPointForFramePoint after update",
     module.getViewPointForFramePoint(JSON.stringify({ x: 10, y: 20.5 }), null));

show("emitFeedback",
     module.emitFeedback(JSON.stringify({ type: "vibration" }), callback("emitFeedback")));

var requested = ti.argv.length > 0 ? Number(ti.argv[0]) : 2.3;
show("selectZoomLevel(" + requested + ")", module.selectZoomLevel(requested));

// A bad argument is refused with a thrown string (and an E/ log line).
try {
  module.selectZoomLevel("");
} catch (e) {
  show("selectZoomLevel(\"\") threw", e);
}
// A Java exception arrives as an Error naming the Java class.
try {
  module.createContextFromJson(null, null);
} catch (e) {
  show("createContextFromJson(null) threw", e.message);
}

// Views: through the factory and through the constructor.
var fromFactory = module.createTitaniumDataCaptureView({ width: 320, height: 240 });
var fromConstructor = new module.TitaniumDataCaptureView({ width: 640, height: 480 });
show("createTitaniumDataCaptureView is a TitaniumDataCaptureView",
     fromFactory instanceof module.TitaniumDataCaptureView);
show("new TitaniumDataCaptureView is a TitaniumDataCaptureView",
     fromConstructor instanceof module.TitaniumDataCaptureView);
// Numeric keys are kept by the view's Java object.
fromConstructor[0] = "kept in Java";
show("view[0]", fromConstructor[0]);
show("invocationAPIs", module.invocationAPIs);
