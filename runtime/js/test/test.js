// node:test as Node 20 has it: test, describe/it, the hooks, subtests,
// async tests and promises, skip/todo/only, per-test timeouts and name
// patterns. Tests run one at a time, in the order declared. What happens is
// told as the reporter events of Node's runner (test:start, test:pass,
// test:fail, test:plan, test:diagnostic): under `ti-host --test` to the
// parent process through the channel it installs, on a run of the file
// alone to the TAP reporter in this process.
'use strict';
var reporters = require('internal/test/reporters');
var global = (0, eval)('this');

// Under ti-host --test: { emit(line), namePatterns, timeout, only }.
var channel = global.__tiHostTestChild;
if (channel !== undefined) delete global.__tiHostTestChild;
var settings = {
  namePatterns: channel ? channel.namePatterns.map(function (p) { return patternOf(p); }) : [],
  timeout: channel && channel.timeout > 0 ? channel.timeout : Infinity,
  only: !!(channel && channel.only)
};
var file = '';

function patternOf(text) {
  var slashed = /^\/(.*)\/([a-z]*)$/.exec(text);
  return slashed ? new RegExp(slashed[1], slashed[2]) : new RegExp(text);
}

var emit;
var direct = null;
if (channel) {
  emit = function (type, data) { channel.emit(JSON.stringify({ type: type, data: data })); };
} else {
  // A file run on its own reports itself, in TAP, as `node file.js` does
  // when its output is no terminal.
  direct = new reporters.Run('tap', function (text) {
    if (text.endsWith('\n')) text = text.slice(0, -1);
    console.log(text);
  });
  direct.fileStarted('');
  direct.started = Date.now();
  emit = function (type, data) { direct.event({ type: type, data: data }); };
}

var now = channel ? channel.now : typeof global.performance === 'object' && typeof global.performance.now === 'function'
  ? function () { return global.performance.now(); }
  : function () { return Date.now(); };

// The callbacks of timers know the test that set them, as Node's async
// context does: a throw in one belongs to that test, or is activity after
// it ended.
var current = null;
// The test that runs now (tests run one at a time).
var active = null;
var realSetTimeout = global.setTimeout;
var realClearTimeout = global.clearTimeout;
function wrapTimer(name) {
  var real = global[name];
  if (typeof real !== 'function') return;
  global[name] = function (callback) {
    var args = Array.prototype.slice.call(arguments);
    var owner = current || active;
    if (typeof callback === 'function') {
      args[0] = function () {
        var before = current;
        current = owner;
        try {
          return callback.apply(this, arguments);
        } catch (error) {
          asyncError(owner, error, 'uncaughtException');
        } finally {
          current = before;
        }
      };
      // Reports of what keeps a run alive name the test's own callback.
      Object.defineProperty(args[0], 'name', { value: callback.name });
    }
    return real.apply(this, args);
  };
  Object.defineProperty(global[name], 'name', { value: name });
}
wrapTimer('setTimeout');
wrapTimer('setInterval');

var kind = { test: 'test', suite: 'suite' };
var nextId = 0;

function locationOf(skip) {
  var holder = {};
  Error.captureStackTrace(holder, skip);
  var lines = String(holder.stack).split('\n');
  for (var i = 1; i < lines.length; i++) {
    var m = /\(?([^()\s]+):(\d+):(\d+)\)?$/.exec(lines[i]);
    if (m && m[1].indexOf('ti-host:') !== 0) {
      if (file === '') file = m[1];
      return { file: m[1], line: Number(m[2]), column: Number(m[3]) };
    }
  }
  return { file: file, line: 1, column: 1 };
}

function Test(parent, name, options, fn, type, where) {
  this.id = ++nextId;
  this.parent = parent;
  this.name = name;
  this.fn = fn;
  this.type = type;
  this.where = where;
  this.nesting = parent ? (parent.parent ? parent.nesting + 1 : 0) : -1;
  this.subtests = [];
  this.hooks = { before: [], after: [], beforeEach: [], afterEach: [] };
  this.skip = options.skip;
  this.todo = options.todo;
  this.only = !!options.only;
  var timeout = options.timeout === undefined ? (parent ? parent.timeout : settings.timeout) : options.timeout;
  this.timeout = timeout;
  this.error = null;
  this.failureType = null;
  this.finished = false;
  this.ranBefore = false;
  this.testNumber = 0;
  this.started = false;
  this.failedSubtests = 0;
}

Test.prototype.matches = function () {
  if (settings.namePatterns.length === 0) return true;
  for (var t = this; t && t.parent; t = t.parent) {
    for (var i = 0; i < settings.namePatterns.length; i++) {
      if (settings.namePatterns[i].test(t.name)) return true;
    }
  }
  return false;
};

Test.prototype.fail = function (error, failureType) {
  if (this.error !== null) return;
  this.error = error;
  this.failureType = failureType;
};

Test.prototype.data = function () {
  return {
    name: this.name, nesting: this.nesting, file: this.where.file,
    line: this.where.line, column: this.where.column
  };
};

// The root of the file: its tests run in order once the script has run.
var root = new Test(null, '<root>', {}, null, kind.suite, { file: '', line: 1, column: 1 });
root.diagnostics = [];
root.running = null;
root.ended = false;
var onlyWarned = false;

function enqueueTop(test) {
  root.subtests.push(test);
  if (root.running === null) {
    // After the script: one that throws at load runs no test, as in Node.
    root.running = true;
    realSetTimeout(runRoot, 0);
  }
}

async function runRoot() {
  root.context = new TestContext(root);
  if (await runHooks(root, root.hooks.before, 'hookFailed')) {
    for (var i = 0; i < root.subtests.length; i++) {
      await runTest(root.subtests[i], i + 1);
    }
  }
  await runHooks(root, root.hooks.after, 'hookFailed');
  delete root.context;
  finishRoot();
}

function finishRoot() {
  root.ended = true;
  emit('test:plan', { nesting: 0, count: root.subtests.length, file: file });
  root.diagnostics.forEach(function (message) {
    emit('test:diagnostic', { nesting: 0, message: message, file: file });
  });
  root.diagnostics = [];
  emit('test:end-file', { file: file });
  if (direct !== null) {
    direct.fileEnded(0, null, 0);
    if (direct.end(Date.now() - direct.started) !== 0) {
      // The run fails as Node's does, with status 1.
      realSetTimeout(function () { throw new Error('node:test: a test of this file failed'); }, 0);
    }
  }
}

function diagnostic(message) {
  if (root.ended) emit('test:diagnostic', { nesting: 0, message: message, file: file });
  else root.diagnostics.push(message);
}

function asyncError(owner, error, event) {
  if (owner !== null && owner !== root && !owner.finished) {
    // The test ends with it, as a test ends when it throws.
    if (owner.abort) owner.abort(error);
    else owner.fail(error, 'uncaughtException');
    return;
  }
  var text = describe(error);
  var message = owner !== null && owner !== root
    ? 'Error: Test "' + owner.name + '" at ' + shortPlace(owner.where) + ' generated asynchronous activity ' +
      'after the test ended. This activity created the error "' + text + '" and would have caused the test ' +
      'to fail, but instead triggered an ' + event + ' event.'
    : 'Error: A resource generated asynchronous activity after the test ended. This activity created the error "' +
      text + '" which triggered an ' + event + ' event, caught by the test runner.';
  diagnostic(message);
  emit('test:async-failure', { file: file });
}

function describe(error) {
  if (error instanceof Error) return Error.prototype.toString.call(error);
  return String(error);
}

function shortPlace(where) {
  var name = where.file.slice(where.file.lastIndexOf('/') + 1);
  return name + ':' + where.line + ':' + where.column;
}

function timeoutError(ms) {
  return 'test timed out after ' + ms + 'ms';
}

// The test's function with its timeout; a function of two parameters
// takes a `done` callback instead of returning a promise.
function callWithTimeout(test, fn, self, args) {
  return new Promise(function (resolve, reject) {
    var timer = null;
    if (test.timeout !== Infinity && test.timeout !== undefined) {
      timer = realSetTimeout(function () {
        reject({ timedOut: true });
      }, test.timeout);
    }
    var settle = function (ok, value) {
      if (timer !== null) realClearTimeout(timer);
      test.abort = null;
      if (ok) resolve(value); else reject(value);
    };
    test.abort = function (error) { settle(false, { uncaught: error }); };
    var before = current;
    current = test;
    try {
      if (fn.length >= args.length + 1) {
        var called = false;
        var result = fn.apply(self, args.concat([function done(error) {
          if (called) return;
          called = true;
          if (error) settle(false, error); else settle(true);
        }]));
        if (result && typeof result.then === 'function') {
          settle(false, new Error('passed a callback but also returned a Promise'));
        }
      } else {
        var value = fn.apply(self, args);
        if (value && typeof value.then === 'function') {
          value.then(function () { settle(true); }, function (e) { settle(false, e); });
        } else {
          settle(true);
        }
      }
    } catch (error) {
      settle(false, error);
    } finally {
      current = before;
    }
  });
}

async function runHooks(test, list, failureType) {
  for (var i = 0; i < list.length; i++) {
    try {
      await callWithTimeout(test, list[i].fn, undefined, [test.context]);
    } catch (error) {
      if (error && error.timedOut) test.fail(timeoutError(test.timeout), 'testTimeoutFailure');
      else if (error && error.uncaught !== undefined) test.fail(error.uncaught, 'uncaughtException');
      else test.fail(error, failureType);
      return false;
    }
  }
  return true;
}

function eachHooks(test, which) {
  var chain = [];
  for (var p = test.parent; p; p = p.parent) chain.unshift(p);
  var hooks = [];
  chain.forEach(function (p) { hooks = hooks.concat(p.hooks[which]); });
  return which === 'afterEach' ? hooks.reverse() : hooks;
}

async function runTest(test, number) {
  test.testNumber = number;
  test.started = true;
  var outer = active;
  active = test;
  var started = now();
  var startData = test.data();
  startData.testNumber = number;
  emit('test:start', startData);
  var skipReason = null;
  if (test.skip !== undefined && test.skip !== false) skipReason = test.skip;
  else if (settings.only && !test.only && !test.onlyInside) skipReason = "'only' option not set";
  else if (test.type === kind.test && !test.matches()) skipReason = 'test name does not match pattern';
  if (test.only && !settings.only && !onlyWarned) {
    onlyWarned = true;
    diagnostic("'only' and 'runOnly' require the --test-only command-line option.");
  }
  if (skipReason === null) {
    test.context = new TestContext(test);
    if (test.type === kind.suite) {
      await runSuite(test);
    } else {
      var ok = await runHooks(test, eachHooks(test, 'beforeEach'), 'hookFailed');
      if (ok) {
        try {
          await callWithTimeout(test, test.fn, test.context, [test.context]);
        } catch (error) {
          if (error && error.timedOut) test.fail(timeoutError(test.timeout), 'testTimeoutFailure');
          else if (error && error.uncaught !== undefined) test.fail(error.uncaught, 'uncaughtException');
          else test.fail(error, 'testCodeFailure');
        }
      }
      await runSubtests(test);
      await runHooks(test, test.hooks.after, 'hookFailed');
      await runHooks(test, eachHooks(test, 'afterEach'), 'hookFailed');
    }
  }
  test.finished = true;
  active = outer;
  var data = test.data();
  data.testNumber = number;
  data.details = { duration_ms: reporters.millis(now() - started) };
  if (test.type === kind.suite) data.details.type = 'suite';
  if (skipReason !== null) data.skip = skipReason === true ? true : String(skipReason);
  if (test.todo !== undefined && test.todo !== false) data.todo = test.todo === true ? true : String(test.todo);
  if (test.error === null && test.failedSubtests > 0) {
    test.fail(test.failedSubtests + ' subtest' + (test.failedSubtests === 1 ? '' : 's') + ' failed', 'subtestsFailed');
  }
  if (test.error !== null) {
    data.details.error = reporters.renderError(test.error, test.failureType, test.where);
    if (test.parent && data.todo === undefined) test.parent.failedSubtests++;
    emit('test:fail', data);
  } else {
    emit('test:pass', data);
  }
}

async function runSubtests(test) {
  var ran = 0;
  // Subtests the function started and did not wait for run after it.
  while (test.pending && test.pending.length > 0) {
    var next = test.pending.shift();
    await next();
    ran++;
  }
  if (test.subtests.length > 0) emit('test:plan', { nesting: test.nesting + 1, count: test.subtests.length, file: file });
  return ran;
}

async function runSuite(suite) {
  if (suite.buildError) {
    suite.fail(suite.buildError, 'testCodeFailure');
  } else {
    if (await runHooks(suite, suite.hooks.before, 'hookFailed')) {
      for (var i = 0; i < suite.subtests.length; i++) {
        await runTest(suite.subtests[i], i + 1);
      }
    }
    await runHooks(suite, suite.hooks.after, 'hookFailed');
  }
  if (suite.subtests.length > 0) emit('test:plan', { nesting: suite.nesting + 1, count: suite.subtests.length, file: file });
}

function TestContext(test) {
  Object.defineProperty(this, '_test', { value: test });
}
Object.defineProperty(TestContext.prototype, 'name', { get: function () { return this._test.name; } });
TestContext.prototype.diagnostic = function (message) {
  emit('test:diagnostic', { nesting: this._test.nesting + 1, message: String(message), file: file });
};
TestContext.prototype.skip = function (message) { this._test.skip = message === undefined ? true : message; };
TestContext.prototype.todo = function (message) { this._test.todo = message === undefined ? true : message; };
TestContext.prototype.test = function () {
  var parent = this._test;
  var args = normalize(arguments, parent);
  var child = new Test(parent, args.name, args.options, args.fn, kind.test, locationOf(TestContext.prototype.test));
  parent.subtests.push(child);
  var number = parent.subtests.length;
  var resolveDone;
  var done = new Promise(function (resolve) { resolveDone = resolve; });
  // Subtests run one at a time, in the order they were made.
  var previous = parent.chain || Promise.resolve();
  var run = async function () {
    if (child.started) return done;
    // t.before() hooks run once, before the first subtest of t.
    if (!parent.ranBefore) {
      parent.ranBefore = true;
      await runHooks(parent, parent.hooks.before, 'hookFailed');
    }
    await runTest(child, number);
    resolveDone();
  };
  parent.pending = parent.pending || [];
  parent.pending.push(run);
  parent.chain = previous.then(function () {
    var at = parent.pending.indexOf(run);
    if (at !== -1) parent.pending.splice(at, 1);
    return run();
  });
  return done;
};
['before', 'after', 'beforeEach', 'afterEach'].forEach(function (name) {
  TestContext.prototype[name] = function (fn, options) {
    this._test.hooks[name].push({ fn: fn, options: options || {} });
  };
});

function normalize(args, parent) {
  var name, options = {}, fn;
  for (var i = 0; i < args.length; i++) {
    var arg = args[i];
    if (typeof arg === 'string' && name === undefined && fn === undefined) name = arg;
    else if (typeof arg === 'function') fn = arg;
    else if (arg !== null && typeof arg === 'object') options = arg;
  }
  if (fn === undefined) {
    fn = function () {};
    if (options.todo === undefined && options.skip === undefined) options = Object.assign({}, options, { todo: true });
  }
  if (name === undefined) name = fn.name || '<anonymous>';
  return { name: name, options: options, fn: fn };
}

// The suite being built: describe() runs its function at once, as Node's
// does, so that its tests are known before any runs.
var building = null;

function declare(fnForStack, args, type, extra) {
  var normalized = normalize(args);
  var options = Object.assign({}, normalized.options, extra || {});
  var where = locationOf(fnForStack);
  var running = current || active;
  if (running !== null && building === null && running.context) {
    // test() inside a running test is t.test() of that test.
    return running.context.test(normalized.name, options, normalized.fn);
  }
  var parent = building || root;
  var test = new Test(parent, normalized.name, options, normalized.fn, type, where);
  if (parent === root) enqueueTop(test);
  else parent.subtests.push(test);
  if (test.only) for (var p = parent; p; p = p.parent) p.onlyInside = true;
  if (type === kind.suite) {
    var outer = building;
    building = test;
    try {
      var result = normalized.fn.call(undefined, new SuiteContext(test));
      if (result && typeof result.then === 'function') {
        result.then(undefined, function (error) { test.buildError = error; });
      }
    } catch (error) {
      test.buildError = error;
    } finally {
      building = outer;
    }
  }
  return Promise.resolve();
}

function SuiteContext(suite) { this.name = suite.name; }

function test() { return declare(test, arguments, kind.test); }
function suite() { return declare(suite, arguments, kind.suite); }
function it() { return declare(it, arguments, kind.test); }
[[test, kind.test], [suite, kind.suite], [it, kind.test]].forEach(function (pair) {
  var fn = pair[0];
  fn.skip = function () { return declare(fn.skip, arguments, pair[1], { skip: true }); };
  fn.todo = function () { return declare(fn.todo, arguments, pair[1], { todo: true }); };
  fn.only = function () { return declare(fn.only, arguments, pair[1], { only: true }); };
});

function hook(name) {
  return function (fn, options) {
    var owner = building || current || active || root;
    owner.hooks[name].push({ fn: fn, options: options || {} });
  };
}

module.exports = test;
test.test = test;
test.describe = suite;
test.suite = suite;
test.it = it;
test.before = hook('before');
test.after = hook('after');
test.beforeEach = hook('beforeEach');
test.afterEach = hook('afterEach');
