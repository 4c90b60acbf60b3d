// Values as console.log and util.inspect show them, run under Node and
// under ti-host: the two outputs must be the same (tihost.inspect_corpus).
// Errors get stacks of their own, so that no frame names the host that
// runs the file.
const util = require('util');

function withStack(error, frames) {
  const header = error.stack.slice(0, error.stack.indexOf('\n    at'));
  Object.defineProperty(error, 'stack', {
    value: header + frames.map((frame) => '\n    at ' + frame).join(''),
    writable: true, configurable: true, enumerable: false,
  });
  return error;
}
const frames = ['scan (/app/lib/scanner.js:12:11)', 'Object.<anonymous> (/app/app.js:3:1)'];
const deep = ['parse (/app/lib/parse.js:4:9)', 'read (/app/lib/read.js:8:3)',
              'open (/app/lib/open.js:2:5)', 'start (/app/lib/start.js:6:7)',
              'Object.<anonymous> (/app/app.js:9:1)'];

class NamedError extends Error {
  constructor(message) {
    super(message);
    this.name = 'NamedError';
  }
}
class UnnamedError extends Error {}
class CodedError extends Error {
  constructor(message, code) {
    super(message);
    this.name = 'CodedError';
    this.code = code;
  }
}

const values = {
  'an Error': withStack(new Error('plain'), frames),
  'an Error without frames': withStack(new Error('no frames'), []),
  'a subclass that sets its name': withStack(new NamedError('named'), frames),
  'a subclass that does not': withStack(new UnnamedError('unnamed'), frames),
  'a subclass with a code': withStack(new CodedError('coded', 'E_SCAN'), frames),
  'a TypeError with properties': Object.assign(withStack(new TypeError('typed'), frames),
                                               {javaClass: 'java.lang.IllegalStateException', line: 3}),
  'a cause': withStack(new Error('outer', {cause: withStack(new Error('inner'), frames)}), frames),
  'two causes': withStack(new Error('top', {
    cause: withStack(new RangeError('middle', {cause: withStack(new Error('bottom'), frames)}), frames),
  }), frames),
  'a cause that is no Error': withStack(new Error('with a text cause', {cause: 'the reader failed'}), frames),
  'a cause undefined': withStack(new Error('cause undefined', {cause: undefined}), frames),
  'frames shared with the cause': withStack(new Error('shared', {cause: withStack(new Error('deeper'), deep)}),
                                            ['wrap (/app/lib/wrap.js:1:1)'].concat(deep.slice(1))),
  'an AggregateError': withStack(new AggregateError([withStack(new Error('one'), []), 'two'], 'many'), frames),
  'an Error in an object': {where: 'scanner', error: withStack(new Error('nested', {cause: 7}), frames)},
  'an Error in an array': [withStack(new Error('in array'), [])],
  'an ArrayBuffer': new Uint8Array([1, 2, 250, 16]).buffer,
  'an empty ArrayBuffer': new ArrayBuffer(0),
  'a long ArrayBuffer': new ArrayBuffer(120),
  'a SharedArrayBuffer': new SharedArrayBuffer(3),
  'a DataView': new DataView(new Uint8Array([9, 8, 7]).buffer, 1),
  'an ArrayBuffer in an object': {frame: new Uint8Array([0xca, 0xfe]).buffer, index: 1},
  'a WeakMap': new WeakMap([[{}, 1]]),
  'a WeakSet': new WeakSet([{}]),
  'weak ones in an object': {map: new WeakMap(), set: new WeakSet()},
  'a Map': new Map([['code', 'ean13'], ['rect', {x: 1, y: 2}]]),
  'a Set': new Set(['qr', 'ean13']),
  'a typed array': new Float64Array([0.5, -0, 3]),
  'nested objects': {a: {b: {c: {d: 1}}}, list: [1, [2, [3, [4]]]]},
  'a class instance': new (class Scan { constructor() { this.code = 'x'; this.at = 3; } })(),
  'a null prototype': Object.assign(Object.create(null), {k: 1}),
  'symbols and getters': {[Symbol('id')]: 1, get size() { return 2; }},
  'strings with quotes': ["it's", 'say "hi"', 'both \' and "', 'line\nbreak'],
  'a long array': Array.from({length: 30}, (unused, i) => i * 7),
};

for (const [name, value] of Object.entries(values)) {
  console.log('--- ' + name);
  console.log(value);
}
console.log('--- inspect with options');
console.log(util.inspect(values['two causes'], {depth: 0}));
console.log(util.inspect(values['an ArrayBuffer'], {maxArrayLength: 2}));
console.log(util.inspect({deep: values['a cause']}, {breakLength: Infinity}));
console.log('--- format');
console.log(util.format('%s | %o', 'an error', withStack(new Error('as %o'), [])));
console.log('%O', values['a WeakMap']);
