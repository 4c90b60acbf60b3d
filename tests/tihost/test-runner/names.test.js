const { test, describe, it } = require('node:test');
test('scan one', () => {});
test('print', () => {});
describe('scan suite', () => {
  it('x', () => {});
});
describe('other', () => {
  it('scan y', () => {});
  it('z', () => {});
});
