// require('util') and require('node:util'): Node's util.format and
// util.inspect, the console's own (console.js). The rest of Node's util is
// not here.
'use strict';
exports.format = internal.util.format;
exports.inspect = internal.util.inspect;
