// Lists the members an app can reach on the live module object and on a data
// capture view, for comparison with what the TypeScript declarations declare
// (check_types.cmake): the object's own properties and those of its own
// prototype, where the class puts its methods, but not of the runtime's base
// classes further up. One line each, sorted: "<object> <kind> <name>", where
// the kind is "method" for a data property holding a function and "property"
// for everything else (accessors included, such as dataCaptureVersion).
var core = require("com.velmora.ti.datacapture.core");

function members(label, object) {
  var lines = [];
  [object, Object.getPrototypeOf(object)].forEach(function (holder) {
    var keys = Object.getOwnPropertyNames(holder).concat(Object.getOwnPropertySymbols(holder));
    keys.forEach(function (key) {
      var descriptor = Object.getOwnPropertyDescriptor(holder, key);
      var kind = "value" in descriptor && typeof descriptor.value === "function" ? "method" : "property";
      lines.push(label + " " + kind + " " + String(key));
    });
  });
  return lines;
}

// A view made without creation properties: those become the view's own
// properties, and the class's surface is what is checked here.
var lines = members("module", core).concat(
    members("view", new core.TitaniumDataCaptureView()));
lines.sort();
lines.forEach(function (line) { console.log(line); });
