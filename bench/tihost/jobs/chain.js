// A chain of N setTimeout(f, 0): each timer sets the next (a delay below
// 1 ms is 1 ms, in Node as in ti-host).
var left = N;
var t0 = clock();
function step() {
  if (--left > 0) {
    setTimeout(step, 0);
    return;
  }
  out("bench job_ns=" + (clock() - t0));
}
setTimeout(step, 0);
