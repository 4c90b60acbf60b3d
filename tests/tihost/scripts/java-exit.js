// The module's Java ends the process with the status it chooses.
var module = require("com.velmora.ti.datacapture.core");
console.log("before the exit");
module.selectZoomLevel(Number(ti.argv[0]));
console.log("never printed");
