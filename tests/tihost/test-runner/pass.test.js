const test = require('node:test');
const assert = require('node:assert/strict');
test('passes', () => {
  assert.equal(2 * 21, 42);
});
test('passes with a promise', () => Promise.resolve().then(() => assert.ok(true)));
