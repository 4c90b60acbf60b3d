// One of each thing a reporter shows: passes, an assertion's diff, a thrown
// Error, skip and todo, a suite with hooks, subtests and async tests.
const test = require('node:test');
const { describe, it, before, beforeEach, afterEach } = require('node:test');
const assert = require('node:assert');

test('adds', () => {
  assert.strictEqual(1 + 1, 2);
});

test('waits for a promise', async () => {
  const value = await new Promise((resolve) => setTimeout(() => resolve(42), 1));
  assert.equal(value, 42);
});

test('calls back', (t, done) => {
  setTimeout(() => done(), 1);
});

test('compares deeply', () => {
  assert.deepStrictEqual({ name: 'scan', codes: [1, 2, 3] }, { name: 'scan', codes: [1, 2, 4] });
});

test('throws its own error', () => {
  throw new Error('the scanner is gone');
});

test('is skipped', { skip: 'no scanner here' }, () => {});
test.todo('is not written yet');

describe('a suite', () => {
  const seen = [];
  before(() => seen.push('before'));
  beforeEach(() => seen.push('each'));
  afterEach(() => seen.push('after each'));
  it('runs its hooks in order', () => {
    assert.deepStrictEqual(seen, ['before', 'each']);
  });
  it('fails loosely', () => {
    assert.equal(1, 2);
  });
  describe('an inner suite', () => {
    it('passes', () => {});
  });
});

test('has subtests', async (t) => {
  await t.test('first', () => {});
  await t.test('second', () => {
    assert.notStrictEqual(1, 1);
  });
});
