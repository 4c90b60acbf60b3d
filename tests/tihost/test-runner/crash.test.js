// A file that throws before any test of it runs.
require('node:test')('never runs', () => {});
throw new Error('the file cannot load');
