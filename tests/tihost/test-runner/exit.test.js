// A file whose module ends the process: the tests ran, the file fails.
require('node:test')('passes first', () => {});
