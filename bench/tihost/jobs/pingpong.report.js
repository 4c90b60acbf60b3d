function report(total, extra) {
  var sorted = Array.prototype.slice.call(delays).sort(function (a, b) { return a - b; });
  var at = function (q) { return sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))]; };
  out("bench job_ns=" + total + " p50_ns=" + at(0.5) + " p99_ns=" + at(0.99) + (extra ? " " + extra : ""));
}
