// Each answer asks again: without a bound this would never end.
var module = require("com.velmora.ti.datacapture.core");
function again() { module.emitFeedback("{}", again); }
again();
