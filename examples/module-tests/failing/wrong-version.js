// A test file with failures, for the tests of ti-host: an assertion that
// fails, and a call whose Java side throws (its Java cause chain shown).
const test = require('node:test');
const assert = require('node:assert');
const module = require('com.velmora.ti.datacapture.core');

test('passes', () => {
  assert.ok(module.dataCaptureVersion);
});

test('expects another version', () => {
  assert.strictEqual(module.dataCaptureVersion, 'async-2.0');
});

test('hands Java a frame count it cannot read', () => {
  module.emitFeedback('{"frames": "none"}', () => {});
});
