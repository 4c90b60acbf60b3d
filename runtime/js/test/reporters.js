// The reporters of Node 20's test runner, writing what Node's write for the
// same events: tap, spec and junit; and the run over many files that feeds
// them (counts, the summary, a file that failed outside its tests), as
// Node's runner does for the files it starts.
//
// A failure travels as renderError() makes it, from the test's process to
// the runner's: the texts each reporter prints, since the thrown value
// itself cannot cross.
'use strict';
var inspect = require('internal/test/inspect').inspect;
var inspectOptions = { breakLength: Infinity, depth: 2 };
var unwrap = { testCodeFailure: true, hookFailed: true, uncaughtException: true, unhandledRejection: true };

// --- a failure as each reporter shows it

function isAssertionLike(value) {
  return value !== null && typeof value === 'object' && 'expected' in value && 'actual' in value;
}

function yamlValue(indent, name, value, seen) {
  if (value === undefined) return '';
  if (value === null) return indent + '  ' + name + ': ~\n';
  if (typeof value !== 'object') {
    var prefix = indent + '  ' + name + ':';
    if (typeof value !== 'string') return prefix + ' ' + inspect(value, inspectOptions) + '\n';
    var lines = value.split(/\r?\n/);
    if (lines.length === 1) return prefix + ' ' + inspect(value, inspectOptions) + '\n';
    var str = prefix + ' |-\n';
    for (var i = 0; i < lines.length; i++) str += indent + '    ' + lines[i] + '\n';
    return str;
  }
  seen.push(value);
  var result = indent + '  ' + name + ':\n';
  var inner = indent + '  ';
  Object.keys(value).forEach(function (key) {
    var item = value[key];
    if (seen.indexOf(item) !== -1) result += inner + '  ' + key + ': <Circular>\n';
    else result += yamlValue(inner, key, item, seen);
  });
  seen.pop();
  return result;
}

function stackFrames(stack) {
  var frames = [];
  if (typeof stack !== 'string') return frames;
  stack.split(/\r?\n/).forEach(function (frame) {
    var processed = frame.replace(/^\s+at\s+/, '');
    if (processed.length > 0 && processed.length !== frame.length) frames.push(processed);
  });
  return frames;
}

// The YAML block of TAP's details for a failure, at no indent: every line
// starts with two spaces, to which the reporter prefixes the test's.
function errorYaml(cause, failureType, extra) {
  var out = yamlValue('', 'failureType', failureType, []);
  Object.keys(extra || {}).forEach(function (key) { out += yamlValue('', key, extra[key], []); });
  var message, code = 'ERR_TEST_FAILURE', name, stack;
  var unwrapped = unwrap[failureType] === true;
  if (unwrapped && cause !== null && typeof cause === 'object') {
    message = cause.message;
    if (cause.code !== undefined) code = cause.code;
    name = cause.name;
    stack = cause.stack;
  }
  if (message === undefined) message = typeof cause === 'string' ? cause : String(cause);
  out += yamlValue('', 'error', message, []);
  out += yamlValue('', 'code', code, []);
  if (name && name !== 'Error') out += yamlValue('', 'name', name, []);
  if (unwrapped && isAssertionLike(cause)) {
    out += yamlValue('', 'expected', cause.expected, []);
    out += yamlValue('', 'actual', cause.actual, []);
    if (cause.operator) out += yamlValue('', 'operator', cause.operator, []);
  }
  var frames = stackFrames(stack);
  if (frames.length > 0) out += '  stack: |-\n    ' + frames.join('\n    ') + '\n';
  if (unwrapped && cause && typeof cause.javaStack === 'string') {
    out += yamlValue('', 'javaStack', cause.javaStack.replace(/\s+$/, ''), []);
  }
  return out;
}

// How the spec reporter prints the failure: the cause, inspected.
function errorSpec(cause, failureType) {
  if (failureType === 'subtestsFailed') return '';
  var javaStack = cause !== null && typeof cause === 'object' && typeof cause.javaStack === 'string'
    ? cause.javaStack.replace(/\s+$/, '') : '';
  var text = inspect(cause, { breakLength: Infinity, depth: 2, hide: javaStack === '' ? [] : ['nativeStack'] });
  // A Java exception: its Java stack, causes included, as Java prints it.
  if (javaStack !== '') text += '\nJava stack trace:\n' + javaStack;
  return text;
}

function errorMessage(cause) {
  if (cause !== null && typeof cause === 'object' && typeof cause.message === 'string') return cause.message;
  return String(cause);
}

function renderError(cause, failureType, where, extra) {
  var rendered;
  try {
    rendered = {
      failureType: failureType,
      message: errorMessage(cause),
      yaml: errorYaml(cause, failureType, extra),
      spec: errorSpec(cause, failureType)
    };
  } catch (e) {
    rendered = { failureType: failureType, message: '<unprintable error>', yaml: '', spec: '<unprintable error>' };
  }
  rendered.code = cause !== null && typeof cause === 'object' && cause.code !== undefined &&
                  unwrap[failureType] ? String(cause.code) : 'ERR_TEST_FAILURE';
  rendered.name = cause !== null && typeof cause === 'object' && typeof cause.name === 'string' ? cause.name : 'Error';
  return rendered;
}

// --- tap

function tapEscape(text) {
  return String(text).replace(/\\/g, '\\\\').replace(/#/g, '\\#').replace(/\n/g, '\\n')
    .replace(/\t/g, '\\t').replace(/\r/g, '\\r').replace(/\f/g, '\\f').replace(/\v/g, '\\v')
    .replace(/\x08/g, '\\b');
}

function tapIndent(nesting) { return '    '.repeat(nesting); }

function tap(write) {
  write('TAP version 13\n');
  function reportTest(data, status) {
    var line = tapIndent(data.nesting) + status + ' ' + data.testNumber;
    if (data.name) line += ' ' + tapEscape('- ' + data.name);
    if (data.skip !== undefined) {
      line += ' # SKIP' + (typeof data.skip === 'string' && data.skip.length ? ' ' + tapEscape(data.skip) : '');
    } else if (data.todo !== undefined) {
      line += ' # TODO' + (typeof data.todo === 'string' && data.todo.length ? ' ' + tapEscape(data.todo) : '');
    }
    return line + '\n';
  }
  function reportDetails(data, location) {
    var indent = tapIndent(data.nesting);
    var details = data.details || {};
    var out = indent + '  ---\n';
    out += yamlValue(indent, 'duration_ms', details.duration_ms, []);
    out += yamlValue(indent, 'type', details.type, []);
    if (location) out += yamlValue(indent, 'location', location, []);
    if (details.error) {
      out += details.error.yaml.split('\n').map(function (line) { return line === '' ? '' : indent + line; }).join('\n');
    }
    return out + indent + '  ...\n';
  }
  return {
    event: function (event) {
      var data = event.data;
      switch (event.type) {
        case 'test:fail':
          write(reportTest(data, 'not ok') + reportDetails(data, data.file + ':' + data.line + ':' + data.column));
          break;
        case 'test:pass':
          write(reportTest(data, 'ok') + reportDetails(data, null));
          break;
        case 'test:plan':
          write(tapIndent(data.nesting) + '1..' + data.count + '\n');
          break;
        case 'test:start':
          write(tapIndent(data.nesting) + '# Subtest: ' + tapEscape(data.name) + '\n');
          break;
        case 'test:stdout':
        case 'test:stderr':
          data.message.split(/\r?\n/).forEach(function (line) {
            if (line.length > 0) write('# ' + tapEscape(line) + '\n');
          });
          break;
        case 'test:diagnostic':
          write(tapIndent(data.nesting) + '# ' + tapEscape(data.message) + '\n');
          break;
      }
    },
    end: function () {}
  };
}

// --- spec

var symbols = { 'test:fail': '\u2716 ', 'test:pass': '\u2714 ', 'test:diagnostic': '\u2139 ',
                'arrow:right': '\u25b6 ', 'hyphen:minus': '\ufe63 ' };

function spec(write, cwd) {
  var stack = [];
  var reported = [];
  var failedTests = [];
  function indentOf(nesting) { return '  '.repeat(nesting); }
  function formatError(error, indent) {
    if (!error || error.spec === '') return '';
    return '\n' + indent + '  ' + error.spec.split(/\r?\n/).join('\n' + indent + '  ') + '\n';
  }
  function formatTestReport(type, data, prefix, indent, hasChildren) {
    var symbol = symbols[type] || ' ';
    var details = data.details || {};
    var title = data.name + (details.duration_ms ? ' (' + details.duration_ms + 'ms)' : '');
    if (data.skip !== undefined) {
      title += ' # ' + (typeof data.skip === 'string' && data.skip.length ? data.skip : 'SKIP');
    } else if (data.todo !== undefined) {
      title += ' # ' + (typeof data.todo === 'string' && data.todo.length ? data.todo : 'TODO');
    }
    var error = formatError(details.error, indent);
    if (hasChildren) {
      var err = !error || (details.error && details.error.failureType === 'subtestsFailed') ? '' : '\n' + error;
      return prefix + indent + symbol + title + err;
    }
    if (data.skip !== undefined) symbol = symbols['hyphen:minus'];
    return prefix + indent + symbol + title + error;
  }
  function report(type, data) {
    var subtest = stack.shift();
    void subtest;
    var prefix = '';
    while (stack.length) {
      var parent = stack.pop().data;
      reported.unshift(parent);
      prefix += indentOf(parent.nesting) + symbols['arrow:right'] + parent.name + '\n';
    }
    var hasChildren = false;
    if (reported[0] && reported[0].nesting === data.nesting && reported[0].name === data.name) {
      reported.shift();
      hasChildren = true;
    }
    return formatTestReport(type, data, prefix, indentOf(data.nesting), hasChildren) + '\n';
  }
  return {
    event: function (event) {
      var data = event.data;
      switch (event.type) {
        case 'test:fail':
          if (!data.details.error || data.details.error.failureType !== 'subtestsFailed') failedTests.push(data);
          write(report(event.type, data));
          break;
        case 'test:pass':
          write(report(event.type, data));
          break;
        case 'test:start':
          stack.unshift({ data: data, type: event.type });
          break;
        case 'test:stdout':
        case 'test:stderr':
          write(data.message);
          break;
        case 'test:diagnostic':
          write(indentOf(data.nesting) + symbols['test:diagnostic'] + data.message + '\n');
          break;
      }
    },
    end: function () {
      if (failedTests.length === 0) return;
      var results = ['\n' + symbols['test:fail'] + 'failing tests:\n'];
      failedTests.forEach(function (test) {
        var file = test.file || '';
        var relative = cwd && file.indexOf(cwd + '/') === 0 ? file.slice(cwd.length + 1) : file;
        results.push('test at ' + relative + ':' + test.line + ':' + test.column, formatTestReport('test:fail', test, '', '', false));
      });
      write(results.join('\n'));
    }
  };
}

// --- junit

function escapeContent(text) {
  return text.replace(/&/g, '&amp;').replace(/</g, '&lt;');
}
function escapeAttribute(text) {
  return escapeContent(text.replace(/\n/g, '').replace(/"/g, '&quot;'));
}
function escapeComment(text) { return text.replace(/--/g, '&#45;&#45;'); }

function junit(write, cwd, hostname) {
  write('<?xml version="1.0" encoding="utf-8"?>\n');
  write('<testsuites>\n');
  var currentSuite = null;
  var roots = [];
  function startTest(data) {
    var original = currentSuite;
    currentSuite = { attrs: { name: data.name }, nesting: data.nesting, parent: currentSuite, children: [] };
    if (original && original.children) original.children.push(currentSuite);
    if (!currentSuite.parent) roots.push(currentSuite);
  }
  function isFailure(node) {
    return (node.children && node.children.some(function (c) { return c.tag === 'failure'; })) ||
           (node.attrs && node.attrs.failures);
  }
  function isSkipped(node) {
    return (node.children && node.children.some(function (c) { return c.tag === 'skipped'; })) ||
           (node.attrs && node.attrs.failures);
  }
  function toXml(tree) {
    if (typeof tree === 'string') return escapeContent(tree) + '\n';
    var indent = '\t'.repeat(tree.nesting + 1);
    if (tree.comment) return indent + '<!-- ' + escapeComment(tree.comment) + ' -->\n';
    var attrs = Object.keys(tree.attrs).map(function (key) {
      return key + '="' + escapeAttribute(String(tree.attrs[key])) + '"';
    }).join(' ');
    if (!tree.children || tree.children.length === 0) return indent + '<' + tree.tag + ' ' + attrs + '/>\n';
    return indent + '<' + tree.tag + ' ' + attrs + '>\n' + tree.children.map(toXml).join('') + indent + '</' + tree.tag + '>\n';
  }
  return {
    event: function (event) {
      var data = event.data;
      switch (event.type) {
        case 'test:start':
          startTest(data);
          break;
        case 'test:pass':
        case 'test:fail': {
          if (!currentSuite) startTest({ name: 'root', nesting: 0 });
          if (currentSuite.attrs.name !== data.name || currentSuite.nesting !== data.nesting) startTest(data);
          var test = currentSuite;
          if (currentSuite.nesting === data.nesting) currentSuite = currentSuite.parent;
          test.attrs.time = (data.details.duration_ms / 1000).toFixed(6);
          var real = test.children.filter(function (c) { return c.comment == null; });
          if (real.length > 0) {
            test.tag = 'testsuite';
            test.attrs.disabled = 0;
            test.attrs.errors = 0;
            test.attrs.tests = real.length;
            test.attrs.failures = test.children.filter(isFailure).length;
            test.attrs.skipped = test.children.filter(isSkipped).length;
            test.attrs.hostname = hostname;
          } else {
            test.tag = 'testcase';
            test.attrs.classname = 'test';
            if (data.skip) {
              test.children.push({ nesting: data.nesting + 1, tag: 'skipped',
                                   attrs: { type: 'skipped', message: data.skip } });
            }
            if (data.todo) {
              test.children.push({ nesting: data.nesting + 1, tag: 'skipped',
                                   attrs: { type: 'todo', message: data.todo } });
            }
            if (event.type === 'test:fail') {
              var error = data.details.error;
              test.children.push({ nesting: data.nesting + 1, tag: 'failure',
                                   attrs: { type: error.failureType || error.code, message: error.message },
                                   children: [junitBody(error)] });
              test.failures = 1;
              test.attrs.failure = error.message;
            }
          }
          break;
        }
        case 'test:diagnostic': {
          var parent = currentSuite ? currentSuite.children : roots;
          parent.push({ nesting: data.nesting, comment: data.message });
          break;
        }
      }
    },
    end: function () {
      roots.forEach(function (suite) { write(toXml(suite)); });
      write('</testsuites>\n');
    }
  };
}

// Node prints the runner's own error that wraps the test's.
function junitBody(error) {
  var head = '[Error [ERR_TEST_FAILURE]: ' + error.message + ']';
  if (error.spec === '' || error.failureType === 'subtestsFailed' || error.failureType === 'testTimeoutFailure') {
    return head + ' {\n  code: \'ERR_TEST_FAILURE\',\n  failureType: \'' + error.failureType +
           '\',\n  cause: ' + inspect(error.message, inspectOptions) + '\n}';
  }
  return head + ' {\n  code: \'ERR_TEST_FAILURE\',\n  failureType: \'' + error.failureType + '\',\n  cause: ' +
         error.spec.split('\n').join('\n  ') + '\n}';
}

// --- the run over many files

function create(name, write, options) {
  options = options || {};
  var make = name === 'spec' ? spec : name === 'junit' ? junit : tap;
  var reporter = make(write, options.cwd || '', options.hostname || 'localhost');
  return reporter;
}

// A run of test files, one process each, in the order given.
// fileStarted(path) before a file's process; line(path, text, fromStderr)
// for each line it prints; fileEnded(path, exitCode, signal, ms) after;
// end(ms) prints the summary and yields the run's exit status.
function Run(reporterName, write, options) {
  this.reporter = create(reporterName, write, options);
  this.counts = { tests: 0, suites: 0, pass: 0, fail: 0, cancelled: 0, skipped: 0, todo: 0 };
  this.topLevel = 0;
  this.entries = 0;
  this.files = 0;
  this.file = null;
}
Run.prototype.fileStarted = function (path) {
  this.files++;
  this.file = { path: path, failed: false, asyncFailure: false, ended: false, events: 0, open: [] };
};
Run.prototype.count = function (event) {
  var data = event.data;
  if (data.details && data.details.type === 'suite') {
    this.counts.suites++;
  } else {
    this.counts.tests++;
    if (data.skip !== undefined) this.counts.skipped++;
    else if (data.todo !== undefined) this.counts.todo++;
    else if (event.type === 'test:pass') this.counts.pass++;
    else if (data.details.error && (data.details.error.failureType === 'testTimeoutFailure' ||
                                    data.details.error.failureType === 'cancelledByParent')) this.counts.cancelled++;
    else this.counts.fail++;
  }
  if (event.type === 'test:fail' && data.todo === undefined) this.file.failed = true;
};
Run.prototype.line = function (text, fromStderr) {
  var marker = text.indexOf('\x1eti-host-test ');
  if (marker === -1) {
    this.reporter.event({ type: fromStderr ? 'test:stderr' : 'test:stdout',
                          data: { message: text + '\n', file: this.file.path } });
    return;
  }
  if (marker > 0) this.line(text.slice(0, marker), fromStderr);
  var event;
  try {
    event = JSON.parse(text.slice(marker + 14));
  } catch (e) {
    return;
  }
  this.event(event);
};
Run.prototype.event = function (event) {
  this.file.events++;
  if (event.type === 'test:async-failure') {
    this.file.asyncFailure = true;
    return;
  }
  if (event.type === 'test:end-file') {
    this.file.ended = true;
    return;
  }
  if (event.type === 'test:start') this.file.open.push(event.data);
  if (event.type === 'test:pass' || event.type === 'test:fail') this.file.open.pop();
  if (event.data.nesting === 0 && (event.type === 'test:pass' || event.type === 'test:fail')) {
    this.topLevel++;
    this.entries++;
    event.data.testNumber = this.topLevel;
  }
  if (event.data.nesting === 0 && event.type === 'test:plan') return;
  if (event.type === 'test:pass' || event.type === 'test:fail') this.count(event);
  this.reporter.event(event);
};
// A file whose process failed outside its tests is a failing test of its
// own, named by the file, as Node's runner reports it.
Run.prototype.fileEnded = function (exitCode, signal, ms) {
  ms = millis(ms);
  var file = this.file;
  // The process ended with tests still running: a promise nothing will
  // settle any more, or a process that ended itself (System.exit).
  if (!file.ended) {
    while (file.open.length > 0) {
      var open = file.open[file.open.length - 1];
      this.event({ type: 'test:fail', data: {
        name: open.name, nesting: open.nesting, testNumber: open.testNumber, file: open.file,
        line: open.line, column: open.column,
        details: { duration_ms: ms, error: renderError('Promise resolution is still pending but the event loop ' +
                                                       'has already resolved', 'cancelledByParent', null) } } });
    }
  }
  var failed = exitCode !== 0 || signal !== null || file.asyncFailure;
  if (!failed && file.events === 0) {
    // A script that declared no test and ended well passes, named by the
    // file, as in Node.
    var passed = { name: file.path, nesting: 0, testNumber: this.files, file: file.path, line: 1, column: 1,
                   details: { duration_ms: ms } };
    this.entries++;
    this.reporter.event({ type: 'test:start', data: { name: file.path, nesting: 0, file: file.path } });
    this.count({ type: 'test:pass', data: passed });
    this.reporter.event({ type: 'test:pass', data: passed });
  } else if ((failed && !file.failed) || !file.ended) {
    var error = renderError('test failed', 'testCodeFailure', null,
                            { exitCode: exitCode === 0 && signal === null ? 1 : (signal === null ? exitCode : null),
                              signal: signal });
    var data = { name: file.path, nesting: 0, testNumber: this.files, file: file.path, line: 1, column: 1,
                 details: { duration_ms: ms, error: error } };
    this.entries++;
    this.reporter.event({ type: 'test:start', data: { name: file.path, nesting: 0, file: file.path } });
    this.count({ type: 'test:fail', data: data });
    this.reporter.event({ type: 'test:fail', data: data });
  }
  this.file = null;
};
Run.prototype.end = function (ms) {
  ms = millis(ms);
  var reporter = this.reporter;
  reporter.event({ type: 'test:plan', data: { nesting: 0, count: this.entries } });
  var counts = this.counts;
  Object.keys(counts).forEach(function (key) {
    reporter.event({ type: 'test:diagnostic', data: { nesting: 0, message: key + ' ' + counts[key] } });
  });
  reporter.event({ type: 'test:diagnostic', data: { nesting: 0, message: 'duration_ms ' + ms } });
  reporter.end();
  return counts.fail === 0 && counts.cancelled === 0 ? 0 : 1;
};

// Milliseconds as Node writes durations: to the nanosecond.
function millis(ms) { return Number(ms.toFixed(6)); }

module.exports = { renderError: renderError, create: create, Run: Run, millis: millis };
