// A view created with properties and changed later: the view proxy class of
// examples/custom-view/ is told both, and view[0] says what it was told.
var module = require("com.velmora.ti.datacapture.core");
var view = new module.TitaniumDataCaptureView({ width: 100, label: "camera" });
view.width = 200;
view.visible = false;
console.log("view.width: " + view.width);
console.log("Java was told: " + view[0]);
