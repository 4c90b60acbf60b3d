// N timers pending at once, due over 100 ms; every one runs.
var ran = 0;
var t0 = clock();
function fired() {
  if (++ran === N) out("bench job_ns=" + (clock() - t0));
}
for (var i = 0; i < N; i++) setTimeout(fired, 1 + (i % 100));
