// Under --test-timeout=20: a test that waits for a far later timer, and one
// whose own timeout is longer than what it waits for.
const test = require('node:test');
test('waits too long', () => new Promise((resolve) => setTimeout(resolve, 1500)));
test('sets its own timeout', { timeout: 60000 }, () => new Promise((resolve) => setTimeout(resolve, 30)));
