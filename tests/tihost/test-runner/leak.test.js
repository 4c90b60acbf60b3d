// A test that leaves a timer behind, whose throw comes after the test
// ended; and one that is still running when its timer throws.
const test = require('node:test');
test('leaves a timer', () => {
  setTimeout(() => {
    throw new Error('thrown after the test');
  }, 1);
});
test('is failed by its timer', async () => {
  await new Promise(() => {
    setTimeout(() => {
      throw new Error('thrown while the test runs');
    }, 1);
  });
});
