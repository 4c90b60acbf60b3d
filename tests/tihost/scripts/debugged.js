var module = require("com.velmora.ti.datacapture.core");
var zoom = module.selectZoomLevel(2.3);
module.emitFeedback('{"type":"beep"}', function (answer) {
  var got = answer || [zoom, require, module];
  console.log("callback " + got);
});
setTimeout(function tick() {
  console.log("timer ran");
}, 200 * Number(ti.argv[0] || 1));
console.log("script done");
// A script for a debugger (inspect_session.sh session): its lines are named
// by number there. The script is a module, as in Node: the callback names
// zoom, require and module, so that a debugger paused in it can read them.
