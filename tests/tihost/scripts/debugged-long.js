// Runs for a while, so that a debugger's client can come and go
// (inspect_session.sh hostile); ti.argv[0] scales the while.
var ticks = 0, limit = 30 * Number(ti.argv[0] || 1);
var interval = setInterval(function tick() {
  if (++ticks < limit) return;
  clearInterval(interval);
  console.log("timer ran");
}, 100);
console.log("script done");
