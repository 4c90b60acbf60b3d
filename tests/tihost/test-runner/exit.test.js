// A file whose module ends the process in the middle of a test: the tests
// before it are reported, the one running is cancelled, the file fails with
// the status Java chose.
const test = require('node:test');
const core = require('com.velmora.ti.datacapture.core');
test('passes first', () => {});
test('ends the process', () => {
  core.selectZoomLevel(3);
});
test('never runs', () => {});
