// The hooks' order: the file's, a test's own for its subtests, each
// around every test below it, as Node runs them.
const test = require('node:test');
const assert = require('node:assert');
const seen = [];
test.beforeEach((t) => seen.push('root each ' + t.name));
test('outer', async (t) => {
  t.before(() => seen.push('t before'));
  t.beforeEach((c) => seen.push('t each ' + c.name));
  t.afterEach((c) => seen.push('t after each ' + c.name));
  t.after(() => seen.push('t after'));
  await t.test('a', () => seen.push('a'));
  await t.test('b', () => seen.push('b'));
});
test('saw the hooks in order', () => {
  assert.deepStrictEqual(seen, [
    'root each outer', 't before', 'root each a', 't each a', 'a', 't after each a',
    'root each b', 't each b', 'b', 't after each b', 't after', 'root each saw the hooks in order',
  ]);
});
