// console.log formats its arguments as Node's util.format does; the expected
// output (console-format.out) is what Node 20 prints for the same lines.
var circular = { name: "camera" };
circular.self = circular;
// Sparse arrays: holes at the start, middle and end, more than 100 items
// with holes, and lengths up to 2**32-1 with few or no elements (printed at
// once: the holes are counted from the keys, not index by index).
var lastIndex = []; lastIndex[4294967294] = 1;
var holed130 = Array.from({ length: 130 }, function (_, i) { return i; });
delete holed130[3]; delete holed130[50]; delete holed130[51]; delete holed130[120];
var holesFirst = new Array(150); holesFirst[140] = "x";
var fewInHuge = new Array(1e9); fewInHuge[0] = "a"; fewInHuge[5] = "b"; fewInHuge[999999999] = "z";
var everyOther = []; for (var h = 0; h < 120; h++) everyOther[h * 2] = h;
var holedWithKeys = [, 1]; holedWithKeys.extra = true; holedWithKeys[4294967295] = "not an index";
var lines = [
  [{ a: 1 }],
  [{ a: 1, b: "x", c: [1, 2, 3] }],
  ["frame", 5, "of", 7],
  [[1, 2, 3, 4, 5, 6, 7, 8, 9, 10]],
  [{ a: { b: { c: { d: 1 } } } }],
  ["%s is %d years", "Bob", 42],
  ["%i %f %j %%", "42.5", "1.5", { x: [1] }],
  ["%o", { a: [1, { b: 2 }] }],
  ["%O", { a: 1 }],
  ["%s", { a: 1 }],
  ["%s", [1, [2, [3]]]],
  ["%c styled", "color: red"],
  [null, undefined, true, -0, 10n, Symbol("s")],
  [[1, , 3]],
  [new Map([["a", 1]]), new Set([1, 2])],
  [{ "a-b": 1, [Symbol("k")]: 2 }],
  [function foo() {}, class Bar {}, () => {}],
  [Object.create(null)],
  [new Uint8Array([1, 2, 3])],
  [{ s: "it's", n: 'q"x' }],
  [Array.from({ length: 120 }, function (_, i) { return i; })],
  [new Date(0)],
  [/ab+c/gi],
  [new Number(3), new String("s")],
  [{ get g() { return 1; }, set s(v) {} }],
  [new (class Frame { constructor() { this.x = 1; } })()],
  [{ longPropertyNameNumberOne: "some longer string value",
     longPropertyNameNumberTwo: "another long string value here" }],
  [Promise.resolve(4), new Promise(function () {}), new Proxy({ a: 1 }, {})],
  [circular],
  [Array.from({ length: 30 }, function (_, i) { return "item" + i; })],
  [{ x: "line1\nline2", y: "it has a quote ' and \"double\"" }],
  [Object.assign([1, 2], { extra: "x" })],
  [new Map([[{ a: 1 }, [1, 2]], ["k", new Map([["inner", 1]])]])],
  [Array.from({ length: 7 }, function (_, i) { return { id: i }; })],
  [{ toString: function () { return "custom"; } }],
  ["%s", { toString: function () { return "custom"; } }],
  [new Array(1e9)],
  [new Array(4294967295)],
  [lastIndex],
  [[1, 2, , , 5, , 7]],
  [[, 1], [1, , ], [, , ]],
  [holed130],
  [holesFirst],
  [fewInHuge],
  [everyOther],
  [holedWithKeys],
  [{ frames: [, { id: 1 }, , ] }]
];
lines.forEach(function (args) { console.log.apply(console, args); });
