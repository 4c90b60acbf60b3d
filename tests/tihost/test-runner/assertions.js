// node:assert's messages, as a table of failing calls: ti-host prints what
// each throws, and its output is compared with assertions.out, Node 20's
// (`node assertions.js --check assertions.out` compares Node's own).
const assert = require('assert');
const strict = require('assert/strict');
const cases = [
  ['strictEqual numbers', () => assert.strictEqual(1, 2)],
  ['strictEqual strings', () => assert.strictEqual('a', 'b')],
  ['strictEqual long strings', () => assert.strictEqual('the scanner is on', 'the scanner is off')],
  ['strictEqual same structure', () => assert.strictEqual({ a: 1 }, { a: 1 })],
  ['strictEqual arrays', () => assert.strictEqual([1, 2, 3], [1, 2, 4])],
  ['strictEqual NaN and 0', () => assert.strictEqual(0, -0)],
  ['equal', () => assert.equal(1, 2)],
  ['equal with message', () => assert.equal(1, 2, 'one is not two')],
  ['notEqual', () => assert.notEqual(1, '1')],
  ['notStrictEqual', () => assert.notStrictEqual(1, 1)],
  ['notStrictEqual object', () => assert.notStrictEqual(cases, cases)],
  ['deepStrictEqual arrays', () => assert.deepStrictEqual([1, 2, 3], [1, 2, 4])],
  ['deepStrictEqual maps', () => assert.deepStrictEqual(new Map([[1, 2]]), new Map([[1, 3]]))],
  ['deepStrictEqual sets', () => assert.deepStrictEqual(new Set([1, 2]), new Set([1, 3]))],
  ['deepStrictEqual nested', () => assert.deepStrictEqual({ a: 1, b: { c: [1, 2, { d: 3 }] } }, { a: 1, b: { c: [1, 2, { d: 4 }] } })],
  ['deepStrictEqual extra key', () => assert.deepStrictEqual({ a: 1 }, { a: 1, b: 2 })],
  ['deepStrictEqual types', () => assert.deepStrictEqual(1, '1')],
  ['deepStrictEqual prototypes', () => assert.deepStrictEqual(Object.create(null), {})],
  ['deepStrictEqual dates', () => assert.deepStrictEqual(new Date(0), new Date(1))],
  ['deepStrictEqual long', () => assert.deepStrictEqual(Array.from({ length: 30 }, (_, i) => i), Array.from({ length: 30 }, (_, i) => (i === 15 ? -1 : i)))],
  ['deepEqual', () => assert.deepEqual({ a: 1 }, { a: 2 })],
  ['deepEqual loose passes', () => { assert.deepEqual({ a: 1 }, { a: '1' }); throw new Error('passed'); }],
  ['notDeepStrictEqual', () => assert.notDeepStrictEqual({ a: 1 }, { a: 1 })],
  ['notDeepEqual', () => assert.notDeepEqual([1], ['1'])],
  ['ok with message', () => assert.ok(0, 'custom')],
  ['ok no argument', () => assert.ok()],
  ['fail', () => assert.fail()],
  ['fail with message', () => assert.fail('boom')],
  ['fail with an Error', () => assert.fail(new TypeError('typed'))],
  ['throws nothing', () => assert.throws(() => {})],
  ['throws nothing with message', () => assert.throws(() => {}, Error, 'should throw')],
  ['throws regexp', () => assert.throws(() => { throw new Error('x'); }, /y/)],
  ['throws object', () => assert.throws(() => { throw new Error('x'); }, { message: 'y' })],
  ['throws object regexp', () => assert.throws(() => { throw new Error('x'); }, { message: /y/, name: 'Error' })],
  ['throws class', () => assert.throws(() => { throw new Error('x'); }, TypeError)],
  ['throws validator', () => assert.throws(() => { throw new Error('x'); }, function check() { return false; })],
  ['throws matches', () => { assert.throws(() => { throw new TypeError('x'); }, TypeError); throw new Error('passed'); }],
  ['doesNotThrow', () => assert.doesNotThrow(() => { throw new Error('x'); })],
  ['doesNotThrow with message', () => assert.doesNotThrow(() => { throw new Error('x'); }, 'no throw please')],
  ['match', () => assert.match('abc', /x/)],
  ['match not a string', () => assert.match(123, /x/)],
  ['doesNotMatch', () => assert.doesNotMatch('abc', /b/)],
  ['ifError', () => assert.ifError(new Error('e'))],
  ['ifError value', () => assert.ifError('e')],
  ['strict.equal', () => strict.equal(1, '1')],
  ['strict.deepEqual', () => strict.deepEqual({ a: [1] }, { a: ['1'] })],
  ['strict is assert.strict', () => { assert.strictEqual(strict, assert.strict); throw new Error('passed'); }],
  ['missing arguments', () => assert.strictEqual(1)],
];

const lines = [];
function show(name, error) {
  const fields = [error.name, error.code, JSON.stringify(error.operator), error.generatedMessage,
                  error instanceof assert.AssertionError];
  lines.push(`--- ${name}: ${fields.join(' ')}`, error.message);
}
const rejections = [
  ['rejects nothing', () => assert.rejects(Promise.resolve())],
  ['rejects regexp', () => assert.rejects(Promise.reject(new Error('x')), /y/)],
  ['rejects class', () => assert.rejects(async () => { throw new Error('x'); }, TypeError)],
  ['doesNotReject', () => assert.doesNotReject(Promise.reject(new Error('x')))],
];
for (const [name, fn] of cases) {
  try {
    fn();
    lines.push(`--- ${name}: no throw`);
  } catch (error) {
    show(name, error);
  }
}
(async () => {
  for (const [name, fn] of rejections) {
    try {
      await fn();
      lines.push(`--- ${name}: no rejection`);
    } catch (error) {
      show(name, error);
    }
  }
  const output = lines.join('\n') + '\n';
  if (typeof process !== 'undefined' && process.argv[2] === '--check') {
    const expected = require('fs').readFileSync(process.argv[3], 'utf8');
    if (expected !== output) {
      console.error('Node\'s messages differ from ' + process.argv[3] + ':\n' + output);
      process.exit(1);
    }
  } else {
    console.log(output.slice(0, -1));
  }
})();
