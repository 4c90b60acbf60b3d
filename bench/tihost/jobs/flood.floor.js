// N values queued at once by a native thread.
var got = 0;
var t0 = clock();
flood(N, function (i) {
  if (i !== got) throw new Error("answer " + i + " came as the " + got + "th");
  if (++got === N) out("bench job_ns=" + (clock() - t0));
});
