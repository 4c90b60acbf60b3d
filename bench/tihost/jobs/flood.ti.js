// N callbacks queued at once by a Java thread (KrollFunction.callAsync).
var module = require("com.velmora.ti.datacapture.core");
var got = 0;
var t0 = clock();
module.emitFeedback('{"flood":' + N + '}', function (i) {
  if (i !== got) throw new Error("answer " + i + " came as the " + got + "th");
  if (++got === N) out("bench job_ns=" + (clock() - t0));
});
