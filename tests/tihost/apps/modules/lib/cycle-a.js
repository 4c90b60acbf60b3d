exports.done = false;
const b = require('./cycle-b');
exports.bSawOfA = b.sawOfA;
exports.done = true;
