// The example app in TypeScript, typed by the module's declarations
// (types/com.velmora.ti.datacapture.core.d.ts). Checked on its own with
//
//   tsc --strict --noEmit types/com.velmora.ti.datacapture.core.d.ts examples/typed-app.ts
//
// and compiled with examples/tsconfig.json: `import ... = require` becomes
// the require("com.velmora.ti.datacapture.core") that a Titanium app runs,
// and ti-host runs the output as it is.
import core = require("com.velmora.ti.datacapture.core");

// Results are strings or null: Java may answer null.
function parsed<T>(json: string | null): T | undefined {
  return json === null ? undefined : (JSON.parse(json) as T);
}

interface Defaults {
  Version: string;
  Camera: { defaultPosition: core.CameraPosition; availablePositions: core.CameraPosition[] };
}

const version: string | null = core.dataCaptureVersion;
console.log("dataCaptureVersion: " + (version ?? "unknown"));
const defaults = parsed<Defaults>(core.defaults());
console.log("cameras: " + (defaults ? defaults.Camera.availablePositions.join(", ") : "none"));
console.log(core.getOpenSourceSoftwareLicenseInfo());

const logText: core.TextCallback = (result) => console.log("answered: " + result);
core.createContextFromJson(JSON.stringify({ scale: 2, cameraPosition: "worldFacing" }), logText);
core.updateContextFromJson(JSON.stringify({ scale: 1 }), null);

const framePoint: core.Point = { x: 10, y: 20.5 };
const viewPoint = parsed<core.Point>(core.getViewPointForFramePoint(JSON.stringify(framePoint), null));
if (viewPoint) console.log("view point: " + viewPoint.x + ", " + viewPoint.y);

const frame: core.Quadrilateral = {
  topLeft: { x: 0, y: 0 },
  topRight: { x: 100, y: 0 },
  bottomRight: { x: 100, y: 50 },
  bottomLeft: { x: 0, y: 50 },
};
core.getViewQuadrilateralForFrameQuadrilateral(JSON.stringify(frame), (result: string) => {
  const quadrilateral = JSON.parse(result) as core.Quadrilateral;
  console.log("view top right: " + quadrilateral.topRight.x);
});

const position: core.CameraPosition = "worldFacing";
const state: string | null = core.getCurrentCameraState(JSON.stringify({ position }), null);
console.log("camera: " + state);
const torch: boolean | null = core.isTorchAvailable(JSON.stringify({ position }), (available) => {
  console.log(available ? "torch later: yes" : "torch later: no");
});
console.log("torch: " + torch);
core.emitFeedback(JSON.stringify({ type: "vibration" }), (feedback) => console.log(feedback));

const zoom: number = core.selectZoomLevel(2.3);
console.log("zoom: " + zoom);
// A bad call throws a string; a Java exception arrives as an Error.
try {
  core.selectZoomLevel(Number.NaN);
} catch (e: unknown) {
  console.log(typeof e === "string" ? "refused: " + e : e instanceof Error ? e.message : String(e));
}

const size: core.TitaniumDataCaptureViewProperties = { width: 320, height: "50%" };
const fromFactory: core.TitaniumDataCaptureView = core.createTitaniumDataCaptureView(size);
const fromConstructor = new core.TitaniumDataCaptureView({ width: 640, height: 480 });
console.log(fromFactory instanceof core.TitaniumDataCaptureView, fromConstructor instanceof core.TitaniumDataCaptureView);
fromConstructor[0] = "kept in Java";

for (const entry of core.invocationAPIs) {
  console.log(core.apiName + ": " + entry.namespace + "." + entry.api);
}
