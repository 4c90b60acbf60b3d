const core = require("com.velmora.ti.datacapture.core");
for (let round = 0; round < 2; round++) {
  try {
    core.emitFeedback("{}", null);
  } catch (e) {
    console.log("caught: " + e);
  }
}
core.selectZoomLevel(2);
