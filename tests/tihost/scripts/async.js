// Asynchronous answers and what keeps a run alive (ti.argv[0] names the case).
var module = require("com.velmora.ti.datacapture.core");
var cases = {
  // A worker's three frames and an executor's answer, all after the script.
  worker: function () {
    module.emitFeedback("worker", function (frame) { console.log("worker: " + frame); });
    module.emitFeedback("executor", function (text) { console.log("executor: " + text); });
  },
  daemon: function () {
    module.emitFeedback("daemon", function (text) { console.log("daemon: " + text); });
  },
  throw: function () { module.emitFeedback("throw", function () {}); },
  sleep: function () { module.emitFeedback("sleep", function () {}); },
  unreadable: function () {
    try {
      module.emitFeedback("unreadable", function () {});
    } catch (e) {
      console.log("caught: " + e.message);
    }
  },
  stubborn: function () { module.emitFeedback("stubborn", function () {}); },
  // Chains of awaited answers, each from a thread that answers at once and
  // ends: no answer is lost to the moment the thread ends at.
  instantChains: async function () {
    var chains = Number(ti.argv[1]), rounds = Number(ti.argv[2]);
    for (var chain = 0; chain < chains; chain++) {
      for (var i = 0; i < rounds; i++) {
        await new Promise(function (resolve) { module.emitFeedback("instant", resolve); });
      }
    }
    console.log("awaited " + chains + " chains of " + rounds + " answers");
  },
  // An uncaught exception while an executor nobody shut down waits for
  // work ends the run at once (ti.argv[1]: where it is thrown).
  throwWithLiveThread: function () {
    var where = ti.argv[1];
    // Thrown by the script, the executor answers nothing: an answer would
    // race with the run's end.
    module.emitFeedback(where === "script" ? "quietExecutor" : "idleExecutor", function (text) {
      console.log(text);
      if (where === "callback") throw new Error("thrown in a callback");
      if (where === "timer") setTimeout(function () { throw new Error("thrown in a timer"); }, 1);
    });
    if (where === "script") throw new Error("thrown in the script");
  },
  // A repeating task whose call fails once the run has ended.
  repeatingAfterEnd: function () {
    module.emitFeedback("repeating", function () {});
    throw new Error("the script fails");
  },
  // A call into Java that never returns: only the process's end stops it.
  blockForever: function () {
    console.log("script done");
    module.emitFeedback("blockForever", function () {});
  },
  throwUnreadable: function () { module.emitFeedback("throwUnreadable", function () {}); },
  // One function handed to Java ti.argv[1] times in one turn, called back at
  // once each time: Java's heap and the process's memory stay bounded.
  calls: function () {
    var count = Number(ti.argv[1]), answered = 0;
    function answer() { ++answered; }
    for (var i = 0; i < count; i++) module.emitFeedback("call", answer);
    var peakKb = Number(module.getOpenSourceSoftwareLicenseInfo());
    console.log("answered " + answered + " of " + count + ", peak RSS below " +
                ti.argv[2] + " MB: " + (peakKb < Number(ti.argv[2]) * 1024));
    console.error("peak RSS: " + Math.round(peakKb / 1024) + " MB");
  }
};
cases[ti.argv[0]]();
console.log("script done");
