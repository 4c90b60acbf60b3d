const module = require("com.velmora.ti.datacapture.core");
for (let round = 0; round < 2; round++) {
  try {
    module.emitFeedback("{}", null);
  } catch (e) {
    console.log("caught: " + e);
  }
}
module.selectZoomLevel(2);
