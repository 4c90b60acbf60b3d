// node:assert as Node 20 has it: the legacy form (equal, deepEqual: loose)
// and assert.strict, with AssertionError's messages written as Node writes
// them, deepStrictEqual's diff included (Node's own line-by-line algorithm,
// so that a failure reads the same in either host).
'use strict';
var inspectValue0 = require('internal/test/inspect').inspect;

function inspectValue(value) {
  return inspectValue0(value, { compact: false, sorted: true, depth: 1000 });
}

var kReadableOperator = {
  deepStrictEqual: 'Expected values to be strictly deep-equal:',
  strictEqual: 'Expected values to be strictly equal:',
  strictEqualObject: 'Expected "actual" to be reference-equal to "expected":',
  deepEqual: 'Expected values to be loosely deep-equal:',
  notDeepStrictEqual: 'Expected "actual" not to be strictly deep-equal to:',
  notStrictEqual: 'Expected "actual" to be strictly unequal to:',
  notStrictEqualObject: 'Expected "actual" not to be reference-equal to "expected":',
  notDeepEqual: 'Expected "actual" not to be loosely deep-equal to:',
  notIdentical: 'Values have same structure but are not reference-equal:',
  notDeepEqualUnequal: 'Expected values not to be loosely deep-equal:'
};
var kMaxShortLength = 12;

function createErrDiff(actual, expected, operator) {
  var other = '';
  var res = '';
  var end = '';
  var skipped = false;
  var actualInspected = inspectValue(actual);
  var actualLines = actualInspected.split('\n');
  var expectedLines = inspectValue(expected).split('\n');
  var i = 0;
  var indicator = '';

  if (operator === 'strictEqual' &&
      ((typeof actual === 'object' && actual !== null && typeof expected === 'object' && expected !== null) ||
       (typeof actual === 'function' && typeof expected === 'function'))) {
    operator = 'strictEqualObject';
  }
  if (actualLines.length === 1 && expectedLines.length === 1 && actualLines[0] !== expectedLines[0]) {
    var inputLength = actualLines[0].length + expectedLines[0].length;
    if (inputLength <= kMaxShortLength) {
      if ((typeof actual !== 'object' || actual === null) &&
          (typeof expected !== 'object' || expected === null) &&
          (actual !== 0 || expected !== 0)) {
        return kReadableOperator[operator] + '\n\n' + actualLines[0] + ' !== ' + expectedLines[0] + '\n';
      }
    } else if (operator !== 'strictEqualObject') {
      if (inputLength < 80) {
        while (actualLines[0][i] === expectedLines[0][i]) i++;
        if (i > 2) {
          indicator = '\n  ' + ' '.repeat(i) + '^';
          i = 0;
        }
      }
    }
  }
  var a = actualLines[actualLines.length - 1];
  var b = expectedLines[expectedLines.length - 1];
  while (a === b) {
    if (i++ < 3) end = '\n  ' + a + end;
    else other = a;
    actualLines.pop();
    expectedLines.pop();
    if (actualLines.length === 0 || expectedLines.length === 0) break;
    a = actualLines[actualLines.length - 1];
    b = expectedLines[expectedLines.length - 1];
  }
  var maxLines = Math.max(actualLines.length, expectedLines.length);
  if (maxLines === 0) {
    var all = actualInspected.split('\n');
    if (all.length > 50) {
      all[46] = '...';
      while (all.length > 47) all.pop();
    }
    return kReadableOperator.notIdentical + '\n\n' + all.join('\n') + '\n';
  }
  if (i >= 5) {
    end = '\n...' + end;
    skipped = true;
  }
  if (other !== '') {
    end = '\n  ' + other + end;
    other = '';
  }
  var printedLines = 0;
  var identical = 0;
  var msg = kReadableOperator[operator] + '\n+ actual - expected';
  var skippedMsg = ' ... Lines skipped';
  var lines = actualLines;
  var plusMinus = '+';
  var maxLength = expectedLines.length;
  if (actualLines.length < maxLines) {
    lines = expectedLines;
    plusMinus = '-';
    maxLength = actualLines.length;
  }
  function printIdentical(from) {
    if (identical > 2) {
      if (identical > 3) {
        if (identical > 4) {
          if (identical === 5) {
            res += '\n  ' + from[i - 3];
            printedLines++;
          } else {
            res += '\n...';
            skipped = true;
          }
        }
        res += '\n  ' + from[i - 2];
        printedLines++;
      }
      res += '\n  ' + from[i - 1];
      printedLines++;
    }
    identical = 0;
  }
  for (i = 0; i < maxLines; i++) {
    if (maxLength < i + 1) {
      printIdentical(lines);
      if (lines === actualLines) res += '\n' + plusMinus + ' ' + lines[i];
      else other += '\n' + plusMinus + ' ' + lines[i];
      printedLines++;
    } else {
      var expectedLine = expectedLines[i];
      var actualLine = actualLines[i];
      var divergingLines = actualLine !== expectedLine &&
          (!actualLine.endsWith(',') || actualLine.slice(0, -1) !== expectedLine);
      if (divergingLines && expectedLine.endsWith(',') && expectedLine.slice(0, -1) === actualLine) {
        divergingLines = false;
        actualLine += ',';
      }
      if (divergingLines) {
        printIdentical(actualLines);
        res += '\n+ ' + actualLine;
        other += '\n- ' + expectedLine;
        printedLines += 2;
      } else {
        res += other;
        other = '';
        identical++;
        if (identical <= 2) {
          res += '\n  ' + actualLine;
          printedLines++;
        }
      }
    }
    if (printedLines > 50 && i < maxLines - 2) {
      return msg + skippedMsg + '\n' + res + '\n...' + other + '\n...';
    }
  }
  return msg + (skipped ? skippedMsg : '') + '\n' + res + other + end + indicator;
}

function messageFor(actual, expected, operator) {
  if (operator === 'deepStrictEqual' || operator === 'strictEqual') {
    return createErrDiff(actual, expected, operator);
  }
  if (operator === 'notDeepStrictEqual' || operator === 'notStrictEqual') {
    var base = kReadableOperator[operator];
    var lines = inspectValue(actual).split('\n');
    if (operator === 'notStrictEqual' &&
        ((typeof actual === 'object' && actual !== null) || typeof actual === 'function')) {
      base = kReadableOperator.notStrictEqualObject;
    }
    if (lines.length > 50) {
      lines[46] = '...';
      while (lines.length > 47) lines.pop();
    }
    if (lines.length === 1) return base + (lines[0].length > 5 ? '\n\n' : ' ') + lines[0];
    return base + '\n\n' + lines.join('\n') + '\n';
  }
  var res = inspectValue(actual);
  var other = inspectValue(expected);
  var known = kReadableOperator[operator];
  if (operator === 'notDeepEqual' && res === other) {
    res = known + '\n\n' + res;
    return res.length > 1024 ? res.slice(0, 1021) + '...' : res;
  }
  if (res.length > 512) res = res.slice(0, 509) + '...';
  if (other.length > 512) other = other.slice(0, 509) + '...';
  if (operator === 'deepEqual') {
    res = known + '\n\n' + res + '\n\nshould loosely deep-equal\n\n';
  } else {
    var unequal = kReadableOperator[operator + 'Unequal'];
    if (unequal) res = unequal + '\n\n' + res + '\n\nshould not loosely deep-equal\n\n';
    else other = ' ' + operator + ' ' + other;
  }
  return res + other;
}

class AssertionError extends Error {
  constructor(options) {
    if (options === null || typeof options !== 'object') {
      throw typeError('ERR_INVALID_ARG_TYPE', 'The "options" argument must be of type object.');
    }
    var message = options.message;
    if (message instanceof Error) throw message;
    super(message != null ? String(message)
                          : messageFor(options.actual, options.expected, options.operator));
    this.generatedMessage = message == null;
    Object.defineProperty(this, 'name', { value: 'AssertionError [ERR_ASSERTION]', enumerable: false,
                                          writable: true, configurable: true });
    this.code = 'ERR_ASSERTION';
    this.actual = options.actual;
    this.expected = options.expected;
    this.operator = options.operator;
    Error.captureStackTrace(this, options.stackStartFn || options.stackStartFunction);
    // The stack has been read with the code in the name, as Node's does.
    void this.stack;
    delete this.name;
  }
  toString() { return this.name + ' [' + this.code + ']: ' + this.message; }
}
Object.defineProperty(AssertionError.prototype, 'name', { value: 'AssertionError', enumerable: false,
                                                          writable: true, configurable: true });

function typeError(code, message) {
  var error = new TypeError(message);
  error.code = code;
  return error;
}

function innerFail(obj) {
  if (obj.message instanceof Error) throw obj.message;
  throw new AssertionError(obj);
}

// --- equality, as Node's comparisons (lib/internal/util/comparisons.js)
var kStrict = true, kLoose = false;
var objectToString = Function.prototype.call.bind(Object.prototype.toString);

function isDeepEqual(a, b, strict, memos) {
  if (a === b) return a !== 0 || Object.is(a, b) || !strict;
  if (strict) {
    if (typeof a !== 'object') return typeof a === 'number' && Number.isNaN(a) && Number.isNaN(b);
    if (typeof b !== 'object' || a === null || b === null) return false;
    if (Object.getPrototypeOf(a) !== Object.getPrototypeOf(b)) return false;
  } else {
    if (a === null || typeof a !== 'object') {
      if (b === null || typeof b !== 'object') return a == b || (Number.isNaN(a) && Number.isNaN(b));
      return false;
    }
    if (b === null || typeof b !== 'object') return false;
  }
  var tag = objectToString(a);
  if (tag !== objectToString(b)) return false;
  if (Array.isArray(a)) {
    if (!Array.isArray(b) || a.length !== b.length) return false;
  } else if (a instanceof Date) {
    if (!(b instanceof Date) || a.getTime() !== b.getTime()) return false;
  } else if (a instanceof RegExp) {
    if (!(b instanceof RegExp) || a.source !== b.source || a.flags !== b.flags ||
        a.lastIndex !== b.lastIndex) return false;
  } else if (a instanceof Error) {
    if (!(b instanceof Error) || a.message !== b.message || a.name !== b.name) return false;
  } else if (ArrayBuffer.isView(a)) {
    if (!ArrayBuffer.isView(b) || a.length !== b.length || a.byteLength !== b.byteLength) return false;
    for (var t = 0; t < a.length; t++) {
      if (strict ? !Object.is(a[t], b[t]) : a[t] != b[t]) return false;
    }
  } else if (a instanceof Number || a instanceof String || a instanceof Boolean) {
    if (!Object.is(a.valueOf(), b.valueOf())) return false;
  }
  memos = memos || { a: [], b: [] };
  var seenAt = memos.a.indexOf(a);
  if (seenAt !== -1 && memos.b[seenAt] === b) return true;
  memos.a.push(a);
  memos.b.push(b);
  try {
    return keysEqual(a, b, strict, memos) && entriesEqual(a, b, strict, memos);
  } finally {
    memos.a.pop();
    memos.b.pop();
  }
}

function ownKeys(value, strict) {
  var keys = Object.keys(value);
  if (strict) {
    Object.getOwnPropertySymbols(value).forEach(function (s) {
      if (Object.prototype.propertyIsEnumerable.call(value, s)) keys.push(s);
    });
  }
  return keys;
}

function keysEqual(a, b, strict, memos) {
  var aKeys = ownKeys(a, strict);
  var bKeys = ownKeys(b, strict);
  if (aKeys.length !== bKeys.length) return false;
  for (var i = 0; i < aKeys.length; i++) {
    if (!Object.prototype.propertyIsEnumerable.call(b, aKeys[i])) return false;
    if (!isDeepEqual(a[aKeys[i]], b[aKeys[i]], strict, memos)) return false;
  }
  return true;
}

function entriesEqual(a, b, strict, memos) {
  if (a instanceof Set) {
    if (!(b instanceof Set) || a.size !== b.size) return false;
    var rest = Array.from(b);
    return Array.from(a).every(function (value) {
      if (b.has(value)) {
        rest.splice(rest.indexOf(value), 1);
        return true;
      }
      var at = rest.findIndex(function (other) { return isDeepEqual(value, other, strict, memos); });
      if (at === -1) return false;
      rest.splice(at, 1);
      return true;
    });
  }
  if (a instanceof Map) {
    if (!(b instanceof Map) || a.size !== b.size) return false;
    var pairs = Array.from(b);
    return Array.from(a).every(function (entry) {
      var at = pairs.findIndex(function (other) {
        return (Object.is(entry[0], other[0]) || isDeepEqual(entry[0], other[0], strict, memos)) &&
               isDeepEqual(entry[1], other[1], strict, memos);
      });
      if (at === -1) return false;
      pairs.splice(at, 1);
      return true;
    });
  }
  return true;
}

// --- the assertions

function innerOk(fn, argLen, value, message) {
  if (!value) {
    var generatedMessage = false;
    if (argLen === 0) {
      generatedMessage = true;
      message = 'No value argument passed to `assert.ok()`';
    } else if (message == null) {
      generatedMessage = true;
      message = inspectValue0(value) + ' == true';
    } else if (message instanceof Error) {
      throw message;
    }
    var err = new AssertionError({ actual: value, expected: true, message: message, operator: '==',
                                   stackStartFn: fn });
    err.generatedMessage = generatedMessage;
    throw err;
  }
}

function ok() {
  innerOk(ok, arguments.length, arguments[0], arguments[1]);
}
var assert = module.exports = ok;
assert.ok = ok;
assert.AssertionError = AssertionError;

assert.fail = function fail(actual, expected, message, operator, stackStartFn) {
  var argsLen = arguments.length;
  var internalMessage = false;
  if (argsLen === 0) {
    internalMessage = 'Failed';
  } else if (argsLen === 1) {
    message = actual;
    actual = undefined;
  } else {
    if (argsLen === 2) operator = '!=';
  }
  if (message instanceof Error) throw message;
  var err = new AssertionError({
    actual: actual, expected: expected, operator: operator === undefined ? 'fail' : operator,
    stackStartFn: stackStartFn || fail, message: internalMessage || message
  });
  if (internalMessage) err.generatedMessage = true;
  throw err;
};

function needArgs(args, names) {
  if (args.length < 2) {
    throw typeError('ERR_MISSING_ARGS', 'The "' + names[0] + '" and "' + names[1] + '" arguments must be specified');
  }
}

assert.equal = function equal(actual, expected, message) {
  needArgs(arguments, ['actual', 'expected']);
  if (actual != expected && (!Number.isNaN(actual) || !Number.isNaN(expected))) {
    innerFail({ actual: actual, expected: expected, message: message, operator: '==', stackStartFn: equal });
  }
};
assert.notEqual = function notEqual(actual, expected, message) {
  needArgs(arguments, ['actual', 'expected']);
  if (actual == expected || (Number.isNaN(actual) && Number.isNaN(expected))) {
    innerFail({ actual: actual, expected: expected, message: message, operator: '!=', stackStartFn: notEqual });
  }
};
assert.deepEqual = function deepEqual(actual, expected, message) {
  needArgs(arguments, ['actual', 'expected']);
  if (!isDeepEqual(actual, expected, kLoose)) {
    innerFail({ actual: actual, expected: expected, message: message, operator: 'deepEqual', stackStartFn: deepEqual });
  }
};
assert.notDeepEqual = function notDeepEqual(actual, expected, message) {
  needArgs(arguments, ['actual', 'expected']);
  if (isDeepEqual(actual, expected, kLoose)) {
    innerFail({ actual: actual, expected: expected, message: message, operator: 'notDeepEqual', stackStartFn: notDeepEqual });
  }
};
assert.deepStrictEqual = function deepStrictEqual(actual, expected, message) {
  needArgs(arguments, ['actual', 'expected']);
  if (!isDeepEqual(actual, expected, kStrict)) {
    innerFail({ actual: actual, expected: expected, message: message, operator: 'deepStrictEqual',
                stackStartFn: deepStrictEqual });
  }
};
assert.notDeepStrictEqual = function notDeepStrictEqual(actual, expected, message) {
  needArgs(arguments, ['actual', 'expected']);
  if (isDeepEqual(actual, expected, kStrict)) {
    innerFail({ actual: actual, expected: expected, message: message, operator: 'notDeepStrictEqual',
                stackStartFn: notDeepStrictEqual });
  }
};
assert.strictEqual = function strictEqual(actual, expected, message) {
  needArgs(arguments, ['actual', 'expected']);
  if (!Object.is(actual, expected)) {
    innerFail({ actual: actual, expected: expected, message: message, operator: 'strictEqual', stackStartFn: strictEqual });
  }
};
assert.notStrictEqual = function notStrictEqual(actual, expected, message) {
  needArgs(arguments, ['actual', 'expected']);
  if (Object.is(actual, expected)) {
    innerFail({ actual: actual, expected: expected, message: message, operator: 'notStrictEqual',
                stackStartFn: notStrictEqual });
  }
};

// --- throws, rejects and their matchers

var NO_EXCEPTION = {};

function checkIsPromise(obj) {
  return obj !== null && typeof obj === 'object' && typeof obj.then === 'function' &&
         typeof obj.catch === 'function';
}

function getActual(fn) {
  if (typeof fn !== 'function') {
    throw typeError('ERR_INVALID_ARG_TYPE', 'The "fn" argument must be of type function.');
  }
  try {
    fn();
  } catch (e) {
    return e;
  }
  return NO_EXCEPTION;
}

async function waitForActual(promiseFn) {
  var resultPromise;
  if (typeof promiseFn === 'function') {
    resultPromise = promiseFn();
    if (!checkIsPromise(resultPromise)) {
      throw typeError('ERR_INVALID_RETURN_VALUE',
                      'Expected instance of Promise to be returned from the "promiseFn" function but got ' +
                      (resultPromise === null ? 'null' : typeof resultPromise) + '.');
    }
  } else if (checkIsPromise(promiseFn)) {
    resultPromise = promiseFn;
  } else {
    throw typeError('ERR_INVALID_ARG_TYPE', 'The "promiseFn" argument must be of type function or an instance of Promise.');
  }
  try {
    await resultPromise;
  } catch (e) {
    return e;
  }
  return NO_EXCEPTION;
}

function Comparison(obj, keys, actual) {
  var self = this;
  keys.forEach(function (k) {
    if (k in obj) {
      self[k] = actual !== undefined && typeof actual[k] === 'string' && obj[k] instanceof RegExp &&
                obj[k].test(actual[k]) ? actual[k] : obj[k];
    }
  });
}

function compareExceptionKey(actual, expected, k, message, keys, fn) {
  if (!(k in actual) || !isDeepEqual(actual[k], expected[k], kStrict)) {
    if (!message) {
      var a = new Comparison(actual, keys);
      var b = new Comparison(expected, keys, actual);
      var err = new AssertionError({ actual: a, expected: b, operator: 'deepStrictEqual', stackStartFn: fn });
      err.actual = actual;
      err.expected = expected;
      err.operator = fn.name;
      throw err;
    }
    innerFail({ actual: actual, expected: expected, message: message, operator: fn.name, stackStartFn: fn });
  }
}

function expectedException(actual, expected, message, fn) {
  var generatedMessage = false;
  var throwError = false;
  if (typeof expected !== 'function') {
    if (expected instanceof RegExp) {
      var str = String(actual);
      if (expected.exec(str) !== null) return;
      if (!message) {
        generatedMessage = true;
        message = 'The input did not match the regular expression ' + inspectValue0(expected) +
                  '. Input:\n\n' + inspectValue0(str) + '\n';
      }
      throwError = true;
    } else if (typeof actual !== 'object' || actual === null) {
      var err0 = new AssertionError({ actual: actual, expected: expected, message: message,
                                      operator: 'deepStrictEqual', stackStartFn: fn });
      err0.operator = fn.name;
      throw err0;
    } else {
      var keys = Object.keys(expected);
      if (expected instanceof Error) keys.push('name', 'message');
      else if (keys.length === 0) {
        throw typeError('ERR_INVALID_ARG_VALUE', "The argument 'error' may not be an empty object. Received {}");
      }
      keys.forEach(function (k) {
        if (typeof actual[k] === 'string' && expected[k] instanceof RegExp && expected[k].exec(actual[k]) !== null) {
          return;
        }
        compareExceptionKey(actual, expected, k, message, keys, fn);
      });
      return;
    }
  } else if (expected.prototype !== undefined && actual instanceof expected) {
    return;
  } else if (Error.isPrototypeOf(expected) || expected === Error) {
    if (!message) {
      generatedMessage = true;
      message = 'The error is expected to be an instance of "' + expected.name + '". Received ';
      if (actual instanceof Error) message += '"' + actual.name + '"';
      else message += '"' + inspectValue0(actual, { depth: -1 }) + '"';
      if (actual && actual.message !== undefined) message += '\n\nError message:\n\n' + actual.message;
    }
    throwError = true;
  } else {
    var res = expected.call({}, actual);
    if (res !== true) {
      if (!message) {
        generatedMessage = true;
        var name = expected.name ? '"' + expected.name + '" ' : '';
        message = 'The ' + name + 'validation function is expected to return "true". Received ' +
                  inspectValue0(res);
        if (actual instanceof Error) message += '\n\nCaught error:\n\n' + actual;
      }
      throwError = true;
    }
  }
  if (throwError) {
    var err = new AssertionError({ actual: actual, expected: expected, message: message, operator: fn.name,
                                   stackStartFn: fn });
    err.generatedMessage = generatedMessage;
    throw err;
  }
}

function expectsError(stackStartFn, actual, error, message) {
  if (typeof error === 'string') {
    if (arguments.length === 4) {
      throw typeError('ERR_INVALID_ARG_TYPE', 'The "error" argument must be of type function or an instance of Error, RegExp, or Object.');
    }
    if (typeof actual === 'object' && actual !== null) {
      if (actual.message === error) {
        throw typeError('ERR_AMBIGUOUS_ARGUMENT', 'The "error/message" argument is ambiguous. The error message "' +
                        actual.message + '" is identical to the message.');
      }
    } else if (actual === error) {
      throw typeError('ERR_AMBIGUOUS_ARGUMENT', 'The "error/message" argument is ambiguous. The error "' +
                      actual + '" is identical to the message.');
    }
    message = error;
    error = undefined;
  } else if (error != null && typeof error !== 'object' && typeof error !== 'function') {
    throw typeError('ERR_INVALID_ARG_TYPE', 'The "error" argument must be of type function or an instance of Error, RegExp, or Object.');
  }
  if (actual === NO_EXCEPTION) {
    var details = '';
    if (error && error.name) details += ' (' + error.name + ')';
    details += message ? ': ' + message : '.';
    var fnType = stackStartFn === assert.rejects ? 'rejection' : 'exception';
    innerFail({ actual: undefined, expected: error, operator: stackStartFn.name,
                message: 'Missing expected ' + fnType + details, stackStartFn: stackStartFn });
  }
  if (!error) return;
  expectedException(actual, error, message, stackStartFn);
}

function expectsNoError(stackStartFn, actual, error, message) {
  if (actual === NO_EXCEPTION) return;
  if (typeof error === 'string') {
    message = error;
    error = undefined;
  }
  if (!error || (typeof error === 'function' && error.prototype !== undefined && actual instanceof error) ||
      (error instanceof RegExp && error.test(String(actual)))) {
    var details = message ? ': ' + message : '.';
    var fnType = stackStartFn === assert.doesNotReject ? 'rejection' : 'exception';
    innerFail({ actual: actual, expected: error, operator: stackStartFn.name,
                message: 'Got unwanted ' + fnType + details + '\nActual message: "' + (actual && actual.message) + '"',
                stackStartFn: stackStartFn });
  }
  throw actual;
}

assert.throws = function throws(promiseFn) {
  var rest = Array.prototype.slice.call(arguments, 1);
  expectsError.apply(null, [throws, getActual(promiseFn)].concat(rest));
};
assert.rejects = async function rejects(promiseFn) {
  var rest = Array.prototype.slice.call(arguments, 1);
  expectsError.apply(null, [rejects, await waitForActual(promiseFn)].concat(rest));
};
assert.doesNotThrow = function doesNotThrow(fn) {
  var rest = Array.prototype.slice.call(arguments, 1);
  expectsNoError.apply(null, [doesNotThrow, getActual(fn)].concat(rest));
};
assert.doesNotReject = async function doesNotReject(fn) {
  var rest = Array.prototype.slice.call(arguments, 1);
  expectsNoError.apply(null, [doesNotReject, await waitForActual(fn)].concat(rest));
};

assert.ifError = function ifError(err) {
  if (err !== null && err !== undefined) {
    var message = 'ifError got unwanted exception: ';
    if (typeof err === 'object' && typeof err.message === 'string') {
      if (err.message.length === 0 && err.constructor) message += err.constructor.name;
      else message += err.message;
    } else {
      message += inspectValue0(err);
    }
    var newErr = new AssertionError({ actual: err, expected: null, operator: 'ifError', message: message,
                                      stackStartFn: ifError });
    newErr.generatedMessage = false;
    throw newErr;
  }
};

function internalMatch(string, regexp, message, fn) {
  if (!(regexp instanceof RegExp)) {
    throw typeError('ERR_INVALID_ARG_TYPE', 'The "regexp" argument must be an instance of RegExp.');
  }
  var match = fn === assert.match;
  if (typeof string !== 'string' || (regexp.exec(string) !== null) !== match) {
    if (message instanceof Error) throw message;
    var generatedMessage = !message;
    message = message || (typeof string !== 'string'
      ? 'The "string" argument must be of type string. Received type ' + typeof string + ' (' +
        inspectValue0(string) + ')'
      : (match ? 'The input did not match the regular expression '
               : 'The input was expected to not match the regular expression ') +
        inspectValue0(regexp) + '. Input:\n\n' + inspectValue0(string) + '\n');
    var err = new AssertionError({ actual: string, expected: regexp, message: message, operator: fn.name,
                                   stackStartFn: fn });
    err.generatedMessage = generatedMessage;
    throw err;
  }
}
assert.match = function match(string, regexp, message) { internalMatch(string, regexp, message, match); };
assert.doesNotMatch = function doesNotMatch(string, regexp, message) {
  internalMatch(string, regexp, message, doesNotMatch);
};

function strict() { innerOk(strict, arguments.length, arguments[0], arguments[1]); }
Object.keys(assert).forEach(function (name) { strict[name] = assert[name]; });
strict.equal = assert.strictEqual;
strict.deepEqual = assert.deepStrictEqual;
strict.notEqual = assert.notStrictEqual;
strict.notDeepEqual = assert.notDeepStrictEqual;
strict.strict = strict;
assert.strict = strict;
