// The order in which timers and microtasks run, as Node runs them: a delay
// below 1 ms is 1 ms, timers due together run in the order they were set,
// microtasks run after each timer. A delay counts from the call, and the
// delays that differ, differ by far more than a slow machine takes between
// two lines, so the order does not depend on its speed. The expected output
// is Node's own.
var log = [];
function note(text) { return function () { log.push(text); }; }
setTimeout(note("1 ms"), 1);
setTimeout(note("0 ms"), 0);
setTimeout(note("no delay"));
setTimeout(note("-1 ms"), -1);
setTimeout(note("0.5 ms"), 0.5);
setTimeout(note("NaN"), NaN);
setTimeout(note("'1' ms"), "1");
setTimeout(function () {
  log.push("timer with microtasks");
  Promise.resolve().then(note("its promise reaction"));
  queueMicrotask(note("its queued microtask"));
}, 1);
setTimeout(note("the timer after it"), 1);
setTimeout(note("2147483648 ms (runs after 1 ms)"), 2147483648);
setTimeout(note("200 ms"), 200);
setTimeout(note("10 ms"), 10);
queueMicrotask(note("microtask of the script"));
Promise.resolve().then(note("promise of the script"));
setTimeout(function () {
  console.log(log.join("\n"));
  var errors = [];
  [undefined, null, 5, "code", {}, []].forEach(function (value) {
    try {
      queueMicrotask(value);
    } catch (e) {
      errors.push(e.name + " " + e.code + ": " + e.message);
    }
  });
  console.log(errors.join("\n"));
}, 400);
