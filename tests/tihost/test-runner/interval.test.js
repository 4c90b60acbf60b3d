// A test that leaves an interval running: the file would never end, and
// --timeout, applied to each file, ends it with a report of what kept it.
const test = require('node:test');
test('starts polling', () => {
  setInterval(function poll() {}, 1000);
});
