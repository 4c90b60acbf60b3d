// One answer in flight: a native thread answers with the time it sent the
// answer, and is asked again from the function; N answers.
var delays = new Float64Array(N);
var got = 0;
var t0 = clock();
function answered(sent) {
  delays[got] = clock() - sent;
  if (++got < N) {
    ask(answered);
    return;
  }
  report(clock() - t0, "");
}
ask(answered);
