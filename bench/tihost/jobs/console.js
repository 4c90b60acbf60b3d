// console.log of N objects (util.inspect's format).
var t0 = clock();
for (var i = 0; i < N; i++) {
  console.log({ id: i, name: "frame", ok: i % 2 === 0, box: { x: 1.5, y: -2 }, tags: ["a", "b"] });
}
console.error("bench job_ns=" + (clock() - t0));
