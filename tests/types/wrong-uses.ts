// Calls the module's TypeScript declarations must refuse, one a line, each
// under the error tsc gives it. Every wrong use is marked
// "// @ts-expect-error TS<code> <what is wrong>": tsc --strict fails on a
// mark whose line it accepts, and check_types.cmake compiles the file once
// more without the marks and expects exactly those errors on those lines.
import core = require("com.velmora.ti.datacapture.core");
// @ts-expect-error TS2307 a module id that is not this module's
import other = require("com.velmora.ti.datacapture");

// @ts-expect-error TS2345 an object where the JSON text goes (Java would get "[object Object]")
core.getViewPointForFramePoint({ x: 10, y: 20 }, null);
// @ts-expect-error TS2554 the callback left out (the library throws "Expected 2 but got 1")
core.emitFeedback("{}");
// @ts-expect-error TS2345 a string where the callback goes
core.createContextFromJson("{}", "done");
// @ts-expect-error TS2345 a callback that takes isTorchAvailable's boolean for a string
core.isTorchAvailable("{}", (available: string) => available.length);
// @ts-expect-error TS2345 a callback that takes a text callback's string for a number
core.getCurrentCameraState("{}", (state: number) => state + 1);
// @ts-expect-error TS2345 a zoom level given as text
core.selectZoomLevel("7.8");
// @ts-expect-error TS2554 a zoom level left out (the library throws "Expected 1 but got 0")
core.selectZoomLevel();
// @ts-expect-error TS2554 an argument to a method that takes none
core.defaults("{}");
// @ts-expect-error TS2339 a method the module does not have
core.startScanning();
// @ts-expect-error TS2339 the bootstrap's own guard, not for apps
core.__propertiesDefined__;

// @ts-expect-error TS2322 a string result taken as never null
const version: string = core.dataCaptureVersion;
// @ts-expect-error TS2322 a string result taken for a number
const state: number = core.getCurrentCameraState("{}", null);
// @ts-expect-error TS2322 isTorchAvailable's result taken as never null
const torch: boolean = core.isTorchAvailable("{}", null);
// @ts-expect-error TS2322 the result of a method that returns nothing
const created: string = core.createContextFromJson("{}", null);
// @ts-expect-error TS2322 a camera position the module does not name
const position: core.CameraPosition = "frontFacing";

// @ts-expect-error TS2540 the version is read-only
core.dataCaptureVersion = "7.0.0";
// @ts-expect-error TS2540 the view class is read-only
core.TitaniumDataCaptureView = core.TitaniumDataCaptureView;
// @ts-expect-error TS2339 invocationAPIs is the runtime's, read-only
core.invocationAPIs.push({ namespace: "app", api: "createOther" });

// @ts-expect-error TS2348 the view class called without new
const called = core.TitaniumDataCaptureView({ width: 320 });
// @ts-expect-error TS2345 view properties given as text
const fromText = new core.TitaniumDataCaptureView("320x240");
// @ts-expect-error TS2339 a view has no methods of its own
fromText.start();

console.log(other, version, state, torch, created, position, called);
// @ts-expect-error TS2540 ti.argv is ti-host's, and read-only
ti.argv = [];
// @ts-expect-error TS2322 a Java exception's class may be missing (its text unreadable)
const javaClass: string = (new Error("x") as core.JavaError).javaClass;
// @ts-expect-error TS2345 a callback of the demo's texts taken for an object the app did not declare
core.getViewPointForFramePoint("{}", (point: core.Point) => point.x);
