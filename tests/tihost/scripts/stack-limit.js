// Module calls made right at V8's stack limit, so that the module's native
// code, its log lines and the Java it calls run below that limit.
//   ti.argv[0]: the way down (a key of `ways`)
// Prints "<way>: calls answered at the stack limit", or what went wrong.
var module = require("com.velmora.ti.datacapture.core");
var way = ti.argv[0];
var overflow = "Maximum call stack size exceeded";

function text(value) {
  return String(value).split("\n")[0];
}

// Counts what reaches each level: the module's answer, or V8's RangeError
// where V8 stopped a call before it reached the module.
function Tally(expected) {
  this.expected = expected;
  this.answered = 0;
  this.wrong = [];
}
Tally.prototype.add = function (value) {
  var seen = text(value);
  if (seen === this.expected) {
    this.answered++;
  } else if (seen.indexOf(overflow) < 0 && this.wrong.length < 3) {
    this.wrong.push(seen);
  }
};
Tally.prototype.verdict = function () {
  if (this.wrong.length > 0) return "unexpected " + this.wrong.join(" | ");
  return this.answered > 100 ? "calls answered at the stack limit"
                             : "only " + this.answered + " calls answered";
};

// Each of these recurses until V8 stops it; then every level, the deepest
// first, calls the module straight from its catch block, before anything
// else, and throws what it got on to the level above.
function atEveryDepth(descend, tally) {
  try {
    descend();
  } catch (e) {
    tally.add(e);
  }
  return tally.verdict();
}

var ways = {
  // The module logs and throws: the log line is formatted below the limit.
  log: function () {
    var tally = new Tally("Invalid value, expected type Number.");
    function descend() {
      try {
        descend();
      } catch (e) {
        try {
          module.selectZoomLevel("");
        } finally {
          tally.add(e);
        }
      }
    }
    return atEveryDepth(descend, tally);
  },
  // Java throws: the runtime asks Java for the exception's texts.
  java: function () {
    var tally = new Tally("Error: java.lang.IllegalArgumentException: context JSON is null");
    function descend() {
      try {
        descend();
      } catch (e) {
        try {
          module.createContextFromJson(null, null);
        } finally {
          tally.add(e);
        }
      }
    }
    return atEveryDepth(descend, tally);
  },
  // A function goes to Java and Java queues a call of it.
  callback: function () {
    var tally = new Tally('{"x":1,"y":2}');
    function descend() {
      try {
        descend();
      } catch (e) {
        try {
          throw module.getViewPointForFramePoint('{"x":1,"y":2}', function () {});
        } finally {
          tally.add(e);
        }
      }
    }
    return atEveryDepth(descend, tally);
  },
  // valueOf re-enters the module from inside its argument checks; every
  // level is refused (toString gives "") and logs on the way back up.
  valueOf: function () {
    var levels = 0;
    function argument() {
      return {
        valueOf: function () { levels++; return module.selectZoomLevel(argument()); },
        toString: function () { return ""; }
      };
    }
    var outcome = "nothing thrown";
    try {
      module.selectZoomLevel(argument());
    } catch (e) {
      outcome = text(e);
    }
    return outcome === "Invalid value, expected type Number." && levels > 10
        ? "calls answered at the stack limit" : "unexpected " + outcome + " after " + levels;
  },
  // With a module that calls back at once (KrollFunction.call), every level
  // of the recursion goes through the bridge, Java and back.
  throughJava: function () {
    var caught = "nothing";
    function again() {
      try {
        module.emitFeedback("{}", again);
      } catch (e) {
        if (caught === "nothing") caught = text(e);
      }
    }
    again();
    return caught.indexOf(overflow) >= 0 ? "calls answered at the stack limit"
                                         : "unexpected " + caught;
  }
};

console.log(way + ": " + ways[way]());
