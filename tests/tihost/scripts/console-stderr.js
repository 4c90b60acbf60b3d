// Node's console methods that write to stderr or print times: assert,
// trace, the warnings of count and time, and the times themselves.
console.assert(true, "not printed");
console.assert(false);
console.assert(false, "frame %d lost", 3);
console.assert(0, { a: 1 });
function whereAmI() { console.trace("where %s", "here"); }
whereAmI();
console.countReset("nope");
console.time("t");
console.time("t");
console.timeLog("t", "midway", { step: 1 });
console.timeEnd("t");
console.timeEnd("t");
console.timeLog();
console.group("a group");
console.warn("indented warning");
console.groupEnd();
