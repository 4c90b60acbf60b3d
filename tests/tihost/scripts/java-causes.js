// A Java exception with two causes, as the custom example module throws it
// for a context that is no JSON object: each cause an Error of its own.
const core = require("com.velmora.ti.datacapture.core");
try {
  core.updateContextFromJson("scanner: on", null);
} catch (e) {
  for (let at = e, depth = 0; at !== undefined; at = at.cause, depth++) {
    console.log(depth + ": " + at.message + " | javaClass " + at.javaClass + " | Error " +
                (at instanceof Error) + " | javaStack " + at.javaStack.split("\n")[0]);
  }
  console.log("cause enumerable: " + Object.keys(e).includes("cause") + ", keys: " + Object.keys(e));
  console.log(e);
}
// With "uncaught": the same exception, left to ti-host's report.
if (ti.argv[0] === "uncaught") core.updateContextFromJson("scanner: on", null);
