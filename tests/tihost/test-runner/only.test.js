// Under --test-only, the tests marked `only` alone run.
const test = require('node:test');
test('runs', { only: true }, () => {});
test('is left out', () => {});
test.only('runs too', () => {});
