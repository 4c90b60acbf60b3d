// A second file of the typed async app (typed-async-app.ts): the module's
// callbacks as promises. tsc compiles it to frames.js beside the app's
// output, which ti-host loads with require("./frames").
import core = require("com.velmora.ti.datacapture.core");

/** A frame as the async example module delivers it, in JSON. */
export interface Frame {
  frame: number;
}

/** The first value a callback is called with, as a promise. */
export function answer<T>(call: (callback: (value: T) => void) => void): Promise<T> {
  return new Promise<T>((resolve) => call(resolve));
}

/** The first `count` frames the module delivers, in their order. */
export function frames(count: number): Promise<Frame[]> {
  return new Promise<Frame[]>((resolve) => {
    const got: Frame[] = [];
    core.emitFeedback(JSON.stringify({ frames: count }), (text) => {
      got.push(JSON.parse(text) as Frame);
      if (got.length === count) resolve(got);
    });
  });
}
