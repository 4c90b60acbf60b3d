// A test whose own timer would end it long after its timeout does: the
// timeout comes first, by the timers' order alone.
const test = require('node:test');
test('times out by its option', { timeout: 20 }, () => new Promise((resolve) => setTimeout(resolve, 1500)));
test('ends in time', () => {});
