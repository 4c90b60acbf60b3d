// node:assert/strict: assert.strict, the same object as Node's.
(function (exports, require, module) {
  'use strict';
  module.exports = require('node:assert').strict;
})
