// Values whose parts are shared, 40 levels deep (2^39 paths, 40 objects),
// crossing to Java and back: each object crosses once and stays one object.
//   ti.argv[0]: "view" (view[0] = value, then view[0]), or "call", "async"
//   (the module hands its callback such a value, at once or queued);
//   ti.argv[1]: the levels for "call" and "async"
var module = require("com.velmora.ti.datacapture.core");
var way = ti.argv[0];

function census(value) {
  var heights = new Map();
  function height(v) {
    if (typeof v !== "object" || v === null) return 0;
    if (heights.has(v)) return heights.get(v);
    var highest = 0;
    Object.keys(v).forEach(function (key) { highest = Math.max(highest, height(v[key])); });
    heights.set(v, highest + 1);
    return highest + 1;
  }
  var h = height(value);
  return "containers=" + heights.size + " height=" + h;
}

if (way === "view") {
  var value = {};
  for (var i = 1; i < 40; i++) value = { a: value, b: value };
  var view = module.createTitaniumDataCaptureView();
  view[0] = value;
  var back = view[0];
  console.log("view[0]: " + census(back) + ", shared: " + (back.a === back.b));
} else {
  var answer = module.getViewPointForFramePoint(way + " " + ti.argv[1], function (shared) {
    console.log(way + " callback: " + census(shared) + ", shared: " + (shared[0] === shared[1]));
  });
  console.log(way + ": " + answer);
}
