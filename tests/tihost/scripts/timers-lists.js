// Timers of one delay and of several, taken out at the front, in the
// middle and at the end of what is pending, cleared by another timer's
// function, intervals set again as they run: Node's order (the expected
// output is Node's own). Timers compared with each other are set together
// with one delay (their order is the order they were set), are set by one
// another, or are due hundreds of milliseconds apart, so the order does not depend on
// the machine's speed.
var log = [];
function note(text) { return function () { log.push(text); }; }
var first = setTimeout(note("first of 5 ms (cleared)"), 5);
setTimeout(note("5 ms, second"), 5);
var third = setTimeout(function () {
  log.push("5 ms, third: clears the fourth and sets one of 5 ms");
  clearTimeout(fourth);
  setTimeout(note("5 ms set by the third"), 5);
}, 5);
var fourth = setTimeout(note("5 ms, fourth (cleared by the third)"), 5);
setTimeout(note("5 ms, fifth"), 5);
var self = setTimeout(function () {
  clearTimeout(self);  // already done: nothing
  log.push("5 ms, a timeout that clears itself");
}, 5);
var last = setTimeout(note("5 ms, last (cleared)"), 5);
clearTimeout(first);
clearTimeout(last);
setTimeout(note("400 ms, with arguments:"), 400);
setTimeout(function (a, b, c, d, e, f) { log.push([a, b, c, d, e, f].join(" ")); }, 400,
           "one", "two", "three", "four", "five", "six");
var runs = 0;
var every = setInterval(function (what) {
  log.push(what + " " + ++runs);
  if (runs === 3) {
    clearInterval(every);
    setTimeout(function () {
      log.push("set by the interval's last run");
      console.log(log.join("\n"));
    }, 1);
  }
}, 1000, "interval of 1000 ms, run");
