// Node's console methods beside log: what each prints on stdout (the
// expected output is Node's for the same script; what goes to stderr is
// checked apart).
console.dir({ a: { b: { c: { d: 1 } } }, list: [1, 2, 3] });
console.dir({ a: { b: { c: { d: 1 } } } }, { depth: 0 });
console.dir({ a: { b: { c: { d: 1 } } } }, { depth: null });
console.dirxml("dirxml", 1, { x: 2 });
console.debug("debug %d", 42);
console.count();
console.count();
console.count("frames");
console.countReset();
console.count();
console.count("frames");
console.group("camera");
console.log("inside");
console.group();
console.info("two deep\nwith a second line");
console.dir({ nested: true });
console.groupEnd();
console.log("one deep");
console.groupCollapsed("collapsed");
console.table([1, 2]);
console.groupEnd();
console.groupEnd();
console.log("outside");
console.groupEnd();
console.log("still outside");
console.table([{ a: 1, b: "y" }, { a: "z", b: 2 }]);
console.table([{ a: 1, b: 2 }, { a: 3, c: 4 }], ["a"]);
console.table({ first: { x: 1 }, second: { y: [1, 2, 3, 4, 5] }, third: 3 });
console.table([[1, 2], [3, 4, 5]]);
console.table(new Map([["k", { deep: { deeper: 1 } }], [2, "two"]]));
console.table(new Set(["a", 1]));
console.table([{ name: "\u5bbd\u5b57", n: 1 }, { name: "e\u0301", n: 22 }]);
console.table("not tabular");
console.table(null);
console.table([]);
