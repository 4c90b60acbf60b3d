// A test file with failures, for the tests of ti-host: an assertion that
// fails, and a call whose Java side throws (its Java cause chain shown).
const test = require('node:test');
const assert = require('node:assert');
const core = require('com.velmora.ti.datacapture.core');

test('passes', () => {
  assert.ok(core.dataCaptureVersion);
});

test('expects another version', () => {
  assert.strictEqual(core.dataCaptureVersion, 'async-2.0');
});

test('hands Java a frame count it cannot read', () => {
  core.emitFeedback('{"frames": "none"}', () => {});
});
