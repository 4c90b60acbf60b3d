// N messages posted at once by a worker thread.
var { Worker } = require("worker_threads");
var worker = new Worker(
  "var p = require('worker_threads').parentPort;" +
  "p.once('message', function (n) { for (var i = 0; i < n; i++) p.postMessage(i); });",
  { eval: true });
var got = 0;
var t0;
worker.on("online", function () {
  t0 = clock();
  worker.postMessage(N);
});
worker.on("message", function (i) {
  if (i !== got) throw new Error("answer " + i + " came as the " + got + "th");
  if (++got === N) {
    out("bench job_ns=" + (clock() - t0));
    worker.terminate();
  }
});
