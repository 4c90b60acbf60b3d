// Each answer asks again: the run never ends by itself.
var module = require("com.velmora.ti.datacapture.core");
function again() { module.emitFeedback("{}", again); }
again();
