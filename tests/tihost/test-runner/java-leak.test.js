// A test that leaves a Java call queued behind it: the module answers after
// the test ended, and the callback throws. The file fails with the report.
const test = require('node:test');
const core = require('com.velmora.ti.datacapture.core');
test('leaves a frame coming', () => {
  core.emitFeedback('{"frames": 1}', () => {
    throw new Error('a frame after the test');
  });
});
