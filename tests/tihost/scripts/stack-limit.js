// Module calls made right at V8's stack limit, so that the module's native
// code, its log lines and the Java it calls run below that limit.
//   ti.argv[0]: the way down (a key of `ways`)
// Prints "<way>: <n> calls answered at the stack limit" or what went wrong.
var module = require("com.velmora.ti.datacapture.core");
var way = ti.argv[0];
var overflow = "Maximum call stack size exceeded";

function thrown(call) {
  try {
    return "returned " + call();
  } catch (e) {
    return "threw " + String(e).split("\n")[0];
  }
}

// Recurses until V8 stops it, then makes `call` at every depth on the way
// back up, the deepest first. A call that V8 itself stops before it reaches
// the module is not counted.
function atEveryDepth(call, expected) {
  var answered = 0;
  var wrong = [];
  function descend() {
    try {
      descend();
    } catch (e) {
      // the bottom: V8's RangeError
    }
    var outcome = thrown(call);
    if (outcome === expected) {
      answered++;
    } else if (outcome.indexOf(overflow) < 0 && wrong.length < 3) {
      wrong.push(outcome);
    }
  }
  descend();
  return wrong.length > 0 ? "unexpected " + wrong.join(" | ")
                          : (answered > 100 ? "calls answered at the stack limit"
                                            : "only " + answered + " calls answered");
}

var ways = {
  // The module logs and throws: the log line is formatted below the limit.
  log: function () {
    return atEveryDepth(function () { return module.selectZoomLevel(""); },
                        "threw Invalid value, expected type Number.");
  },
  // Java throws: the runtime asks Java for the exception's texts.
  java: function () {
    return atEveryDepth(function () { return module.createContextFromJson(null, null); },
                        "threw Error: java.lang.IllegalArgumentException: context JSON is null");
  },
  // A function goes to Java and Java queues a call of it.
  callback: function () {
    return atEveryDepth(function () {
      return module.getViewPointForFramePoint('{"x":1,"y":2}', function () {});
    }, 'returned {"x":1,"y":2}');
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
    var outcome = thrown(function () { return module.selectZoomLevel(argument()); });
    return outcome === "threw Invalid value, expected type Number." && levels > 10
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
        if (caught === "nothing") caught = String(e).split("\n")[0];
      }
    }
    again();
    return caught.indexOf(overflow) >= 0 ? "calls answered at the stack limit"
                                         : "unexpected " + caught;
  }
};

console.log(way + ": " + ways[way]());
