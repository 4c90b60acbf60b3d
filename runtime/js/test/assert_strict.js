// node:assert/strict: assert.strict, the same object as Node's.
'use strict';
module.exports = require('node:assert').strict;
