// The asynchronous example in TypeScript, of two files (this one and
// frames.ts), for the async example module (async-module/): promises and
// async functions over callbacks that Java calls from threads of its own,
// with the module's own callback values declared for the types. Compiled
// with examples/tsconfig.json to CommonJS, which ti-host runs as emitted
// (examples/README.md, "A typed app").
import core = require("com.velmora.ti.datacapture.core");
import { answer, frames } from "./frames";

// What this module's callbacks are called with where it differs from the
// demo's: the camera state is one of two words, the view point an object.
declare module "com.velmora.ti.datacapture.core" {
  interface CallbackValueOverrides {
    getCurrentCameraState: "on" | "off";
    getViewPointForFramePoint: Point;
  }
}

async function main(): Promise<void> {
  console.log("dataCaptureVersion: " + core.dataCaptureVersion);
  console.log("arguments: " + (typeof ti !== "undefined" ? ti.argv.join(" ") : "none"));
  const state = answer<core.CallbackValue<"getCurrentCameraState">>((callback) => {
    console.log("camera state now: " + core.getCurrentCameraState("{}", callback));
  });
  const point = answer<core.CallbackValue<"getViewPointForFramePoint">>((callback) => {
    core.getViewPointForFramePoint(JSON.stringify({ x: 10, y: 20.5 }), callback);
  });
  const [later, viewPoint, delivered] = await Promise.all([state, point, frames(3)]);
  const on: boolean = later === "on";
  console.log("camera state later: " + later + (on ? " (ready)" : ""));
  console.log("view point: " + viewPoint.x + ", " + viewPoint.y);
  console.log("frames: " + delivered.map((frame) => frame.frame).join(" "));
  // A call the module cannot answer throws at once, here a string.
  try {
    core.selectZoomLevel(2);
  } catch (e: unknown) {
    const error = e as core.JavaError | string;
    console.log("zoom: " + (typeof error === "string" ? error : error.javaClass + ": " + error.message));
  }
}

main().then(
  () => console.log("done"),
  (e: unknown) => console.log("failed: " + String(e)),
);
