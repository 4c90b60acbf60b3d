// What the event loop runs after the script, and in what order
// (ti.argv[0] names the case).
var module = require("com.velmora.ti.datacapture.core");
var cases = {
  timers: function () {
    var order = [], ticks = 0, withArguments = "";
    function report() {
      if (ticks < 3 || !withArguments) return;
      console.log("first: " + order.slice(0, 4).join(" "));
      console.log("then: " + order.slice(4).join(" "));
      console.log("with arguments: " + withArguments);
    }
    setTimeout(function (a, b) { withArguments = a + b; report(); }, 30, "x", "y");
    // Due in the order of their delays, then of their setting.
    setTimeout(function () { order.push("10ms"); }, 10);
    setTimeout(function () { order.push("0ms"); }, 0);
    setTimeout(function () { order.push("negative"); }, -5);
    setTimeout(function () { order.push("NaN"); }, NaN);
    var cleared = setTimeout(function () { order.push("cleared"); }, 10);
    clearTimeout(cleared);
    clearTimeout("not an id");
    var interval = setInterval(function () {
      order.push("tick" + ++ticks);
      if (ticks === 3) {
        clearInterval(interval);
        report();
      }
    }, 20);
    Promise.resolve().then(function () { order.push("microtask"); });
    console.log("ids are numbers: " + (typeof cleared === "number" && cleared > 0));
    [undefined, 5, "code", {}].forEach(function (value) {
      try {
        setTimeout(value);
      } catch (e) {
        console.log(e.name + ": " + e.message);
      }
    });
  },
  forever: function () {
    setInterval(function tick() {}, 5);
    setTimeout(function later() {}, 60000);
  },
  timerThrows: function () {
    setTimeout(function tick() { throw new Error("timer failed"); }, 5);
  },
  // Another timer is due with the one that throws: the run ends at the
  // first (Node's exit status 1), and the second never runs.
  timerThrowsWithAnotherDue: function () {
    setTimeout(function tick() { throw new Error("timer failed"); }, 5);
    setTimeout(function () { console.log("the second timer ran"); }, 5);
    setTimeout(function () { console.log("a later timer ran"); }, 50);
  },
  // A finite chain of awaited answers, each queued by Java: as long as it
  // is, it ends by itself.
  chain: async function () {
    var rounds = Number(ti.argv[1]);
    for (var i = 0; i < rounds; i++) {
      await new Promise(function (resolve) { module.emitFeedback("{}", resolve); });
    }
    console.log("awaited " + rounds + " answers");
  },
  // V8's own pending work: compilations and waits settle after the script.
  v8Tasks: function () {
    // (module (func (export "add") (param i32 i32) (result i32)
    //   local.get 0 local.get 1 i32.add))
    var bytes = new Uint8Array([0, 97, 115, 109, 1, 0, 0, 0, 1, 7, 1, 96, 2, 127, 127, 1, 127,
                                3, 2, 1, 0, 7, 7, 1, 3, 97, 100, 100, 0, 0, 10, 9, 1, 7, 0, 32,
                                0, 32, 1, 106, 11]);
    WebAssembly.instantiate(bytes).then(function (result) {
      console.log("instantiate: add(2, 3) = " + result.instance.exports.add(2, 3));
    });
    WebAssembly.compile(bytes).then(function (compiled) {
      console.log("compile: exports " + WebAssembly.Module.exports(compiled)[0].name);
    });
    var cells = new Int32Array(new SharedArrayBuffer(8));
    Atomics.waitAsync(cells, 0, 0, 50).value.then(function (outcome) {
      console.log("waitAsync with a timeout: " + outcome);
    });
  },
  // Atomics.waitAsync with no timeout, notified at once from a timer: V8
  // settles it with a task posted from the JavaScript thread itself.
  waitAsyncInTimer: function () {
    setTimeout(function () {
      var cells = new Int32Array(new SharedArrayBuffer(8));
      Atomics.waitAsync(cells, 0, 0).value.then(function (outcome) {
        console.log("waitAsync in a timer: " + outcome);
      });
      Atomics.notify(cells, 0);
    }, 1);
  },
  // JavaScript that never returns, in the script or in a timer: only a
  // stop from outside ends it.
  busyScript: function () {
    console.log("script done");
    for (;;) {}
  },
  busyTimer: function () {
    setTimeout(function spin() {
      console.log("spinning");
      for (;;) {}
    }, 1);
  },
  // Each answer asks again: a flood of callbacks that never ends by itself.
  flood: function () {
    function again() { module.emitFeedback("{}", again); }
    again();
  },
  // Clearing works for every id, the first one included: nothing runs.
  clearEvery: function () {
    var ids = [];
    for (var i = 0; i < 5; i++) ids.push(setTimeout(function () { console.log("not cleared"); }, 1));
    ids.push(setInterval(function () { console.log("not cleared"); }, 1));
    console.log("first id: " + ids[0]);
    ids.forEach(function (id, index) { (index % 2 ? clearInterval : clearTimeout)(id); });
  },
  // A microtask that throws is an uncaught exception, as in Node.
  microtaskThrows: function () {
    queueMicrotask(function () { throw new Error("microtask failed"); });
  },
  // A FinalizationRegistry's cleanup that throws is an uncaught exception.
  cleanupThrows: function () {
    var registry = new FinalizationRegistry(function (held) {
      throw new Error("cleanup failed for " + held);
    });
    (function () { registry.register({}, "a frame"); })();
    // The last rounds' garbage is kept, so that it reaches the old space and
    // full collections come, which clear a registry's targets on every
    // architecture (young ones alone do not, on 32-bit ARM).
    var rounds = 0, kept = [];
    var churn = setInterval(function () {
      var garbage = [];
      for (var i = 0; i < 100000; i++) garbage.push({i: i});
      kept[rounds % 40] = garbage;
      if (++rounds === 400) clearInterval(churn);
    }, 0);
  }
};
cases[ti.argv[0]]();
console.log("script done");
