// BigInt refuses the answer: the throw has no position in any script.
var module = require("com.velmora.ti.datacapture.core");
module.emitFeedback("{}", BigInt);
