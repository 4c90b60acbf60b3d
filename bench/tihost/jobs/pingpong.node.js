// One answer in flight: a worker answers with the time it sent the answer,
// and is asked again from the handler; N answers.
var { Worker } = require("worker_threads");
var worker = new Worker(
  "var p = require('worker_threads').parentPort;" +
  "p.on('message', function () { p.postMessage(Number(process.hrtime.bigint())); });",
  { eval: true });
var delays = new Float64Array(N);
var got = 0;
var t0;
worker.on("online", function () {
  t0 = clock();
  worker.postMessage(0);
});
worker.on("message", function (sent) {
  delays[got] = clock() - sent;
  if (++got < N) {
    worker.postMessage(0);
    return;
  }
  report(clock() - t0, "");
  worker.terminate();
});
