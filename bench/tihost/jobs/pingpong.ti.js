// One answer in flight: a Java thread answers with the time it sent the
// answer, and is asked again from the callback; N answers.
var module = require("com.velmora.ti.datacapture.core");
var delays = new Float64Array(N);
var got = 0;
var javaBytes0 = 0;
var t0 = clock();
module.updateContextFromJson("{}", function (sent) {
  delays[got] = clock() - sent;
  // The first answers warm the path up; Java's allocations on this thread
  // are counted from the tenth on.
  if (got === 9) javaBytes0 = Number(module.getOpenSourceSoftwareLicenseInfo());
  if (++got < N) {
    module.selectZoomLevel(1);
    return;
  }
  var javaBytes = Number(module.getOpenSourceSoftwareLicenseInfo()) - javaBytes0;
  module.selectZoomLevel(-1);
  report(clock() - t0, "java_B_per_answer=" + (javaBytes / (N - 10)).toFixed(1));
});
