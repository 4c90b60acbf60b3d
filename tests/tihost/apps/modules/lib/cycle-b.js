// Required while cycle-a is still running: it sees a's exports so far.
const a = require('./cycle-a');
exports.sawOfA = JSON.stringify(a);
Object.defineProperty(exports, 'aWasDone', { get: () => a.done });
