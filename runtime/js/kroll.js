// kroll and console. What it is handed: binding(name), writeOut(text),
// writeErr(text), now() (milliseconds on a monotonic clock), the
// console's formatting (console.js) and consoleCall(v8Method,
// hostMethod, ...args).
(function (global, nativeBinding, writeOut, writeErr, now, util, consoleCall) {
  'use strict';
  var nativeModules = {
    bootstrap: {
      lazyGet: function lazyGet(object, binding, name, namespace, getBinding) {
        return getBinding(binding)[name];
      }
    },
    invoker: {}
  };
  var kroll = {
    binding: function binding(name) { return nativeBinding(String(name)); },
    NativeModule: {
      require: function require(id) {
        if (Object.prototype.hasOwnProperty.call(nativeModules, id)) {
          return nativeModules[id];
        }
        throw new Error('No such native module: ' + id);
      }
    }
  };
  global.kroll = kroll;
  // V8's own console reaches a debugger that is attached (and does nothing
  // otherwise): each method goes there too, as in Node, through the native
  // consoleCall, so that what V8 records is the caller's frame, not ours.
  var v8Console = global.console;

  // Node's console: each line indented by the groups open, counts and
  // timers by label, its warnings on stderr.
  var groupIndent = '';
  var counts = new Map();
  var times = new Map();
  function indented(text) {
    if (groupIndent === '') return text;
    return groupIndent + (text.indexOf('\n') === -1 ? text : text.replace(/\n/g, '\n' + groupIndent));
  }
  function toOut(args) { writeOut(indented(util.format.apply(null, args))); }
  function toErr(args) { writeErr(indented(util.format.apply(null, args))); }
  function warning(text) { writeErr('Warning: ' + text); }
  function openGroup(label) {
    if (label.length > 0) toOut(label);
    groupIndent += '  ';
  }
  function labelOf(label) { return label === undefined ? 'default' : '' + label; }
  function pad(value) { return String(value).padStart(2, '0'); }
  function formatTime(ms) {
    var hours = 0, minutes = 0, seconds = 0;
    if (ms >= 1000) {
      if (ms >= 60000) {
        if (ms >= 3600000) {
          hours = Math.floor(ms / 3600000);
          ms = ms % 3600000;
        }
        minutes = Math.floor(ms / 60000);
        ms = ms % 60000;
      }
      seconds = ms / 1000;
    }
    if (hours !== 0 || minutes !== 0) {
      var parts = seconds.toFixed(3).split('.');
      var res = hours !== 0 ? hours + ':' + pad(minutes) : minutes;
      return res + ':' + pad(parts[0]) + '.' + parts[1] + ' (' + (hours !== 0 ? 'h:m' : '') + 'm:ss.mmm)';
    }
    if (seconds !== 0) return seconds.toFixed(3) + 's';
    return Number(ms.toFixed(3)) + 'ms';
  }
  function logTime(name, label, data) {
    var started = times.get(label);
    if (started === undefined) {
      warning("No such label '" + label + "' for console." + name + '()');
      return false;
    }
    toOut(['%s: %s', label, formatTime(now() - started)].concat(data));
    return true;
  }

  // console.table, as Node draws it.
  var cell = {
    middleMiddle: '\u2500', rowMiddle: '\u253c', topRight: '\u2510', topLeft: '\u250c',
    leftMiddle: '\u251c', topMiddle: '\u252c', bottomRight: '\u2518', bottomLeft: '\u2514',
    bottomMiddle: '\u2534', rightMiddle: '\u2524', left: '\u2502 ', right: ' \u2502',
    middle: ' \u2502 '
  };
  // Columns a text takes on a terminal: East Asian wide and full-width
  // characters two, combining marks and zero-width ones none.
  function width(text) {
    var columns = 0;
    for (var character of text) {
      var code = character.codePointAt(0);
      if ((code >= 0x300 && code <= 0x36f) || (code >= 0x200b && code <= 0x200f) ||
          (code >= 0xfe00 && code <= 0xfe0f)) continue;
      var wide = (code >= 0x1100 && code <= 0x115f) || (code >= 0x2e80 && code <= 0xa4cf) ||
                 (code >= 0xac00 && code <= 0xd7a3) || (code >= 0xf900 && code <= 0xfaff) ||
                 (code >= 0xfe30 && code <= 0xfe4f) || (code >= 0xff00 && code <= 0xff60) ||
                 (code >= 0xffe0 && code <= 0xffe6) || (code >= 0x1f300 && code <= 0x1f64f) ||
                 (code >= 0x1f900 && code <= 0x1f9ff) || (code >= 0x20000 && code <= 0x3fffd);
      columns += wide ? 2 : 1;
    }
    return columns;
  }
  function renderRow(row, widths) {
    var out = cell.left;
    for (var i = 0; i < row.length; i++) {
      out += row[i] + ' '.repeat(widths[i] - width(row[i]));
      if (i !== row.length - 1) out += cell.middle;
    }
    return out + cell.right;
  }
  function renderTable(head, columns) {
    var rows = [];
    var widths = head.map(width);
    var longest = Math.max.apply(null, columns.map(function (column) { return column.length; }));
    for (var i = 0; i < head.length; i++) {
      for (var j = 0; j < longest; j++) {
        if (rows[j] === undefined) rows[j] = [];
        var value = rows[j][i] = Object.prototype.hasOwnProperty.call(columns[i], j) ? columns[i][j] : '';
        widths[i] = Math.max(widths[i] || 0, width(value));
      }
    }
    var divider = widths.map(function (w) { return cell.middleMiddle.repeat(w + 2); });
    var result = cell.topLeft + divider.join(cell.topMiddle) + cell.topRight + '\n' +
                 renderRow(head, widths) + '\n' +
                 cell.leftMiddle + divider.join(cell.rowMiddle) + cell.rightMiddle + '\n';
    for (var r = 0; r < rows.length; r++) result += renderRow(rows[r], widths) + '\n';
    return result + cell.bottomLeft + divider.join(cell.bottomMiddle) + cell.bottomRight;
  }
  function tableCell(value) {
    var depth = value !== null && typeof value === 'object' && !Array.isArray(value) &&
                Object.keys(value).length > 2 ? -1 : 0;
    return util.inspect(value, {depth: depth, maxArrayLength: 3, breakLength: Infinity});
  }
  function drawTable(data, properties) {
    if (properties !== undefined && !Array.isArray(properties)) {
      var error = new TypeError('The "properties" argument must be an instance of Array.');
      error.code = 'ERR_INVALID_ARG_TYPE';
      throw error;
    }
    if (data === null || typeof data !== 'object') return toOut([data]);
    var indices = function (length) {
      return Array.from({length: length}, function (unused, i) { return tableCell(i); });
    };
    if (data instanceof Map) {
      var keys = [], values = [];
      data.forEach(function (v, k) { keys.push(tableCell(k)); values.push(tableCell(v)); });
      return toOut([renderTable(['(iteration index)', 'Key', 'Values'], [indices(keys.length), keys, values])]);
    }
    if (data instanceof Set) {
      var items = [];
      data.forEach(function (v) { items.push(tableCell(v)); });
      return toOut([renderTable(['(iteration index)', 'Values'], [indices(items.length), items])]);
    }
    var map = Object.create(null);
    var hasPrimitives = false;
    var primitives = [];
    var index = Object.keys(data);
    for (var i = 0; i < index.length; i++) {
      var item = data[index[i]];
      var primitive = item === null || (typeof item !== 'function' && typeof item !== 'object');
      if (properties === undefined && primitive) {
        hasPrimitives = true;
        primitives[i] = tableCell(item);
      } else {
        var names = properties || Object.keys(item);
        for (var n = 0; n < names.length; n++) {
          var name = names[n];
          if (map[name] === undefined) map[name] = [];
          map[name][i] = (primitive && properties) || !Object.prototype.hasOwnProperty.call(item, name)
              ? '' : tableCell(item[name]);
        }
      }
    }
    var head = Object.keys(map);
    var columns = head.map(function (name) { return map[name]; });
    if (hasPrimitives) {
      head.push('Values');
      columns.push(primitives);
    }
    head.unshift('(index)');
    columns.unshift(index);
    return toOut([renderTable(head, columns)]);
  }

  global.console = {
    log: function log() { toOut(arguments); },
    info: function info() { toOut(arguments); },
    debug: function debug() { toOut(arguments); },
    dirxml: function dirxml() { toOut(arguments); },
    warn: function warn() { toErr(arguments); },
    error: function error() { toErr(arguments); },
    dir: function dir(object, options) {
      writeOut(indented(util.inspect(object, options)));
    },
    table: function table(data, properties) {
      drawTable(data, properties);
    },
    assert: function assert(expression) {
      if (expression) return;
      var args = Array.prototype.slice.call(arguments, 1);
      args[0] = 'Assertion failed' + (args.length === 0 ? '' : ': ' + args[0]);
      toErr(args);
    },
    trace: function trace() {
      var error = {name: 'Trace', message: util.format.apply(null, arguments)};
      Error.captureStackTrace(error, trace);
      toErr([error.stack]);
    },
    count: function count(label) {
      label = labelOf(label);
      var counted = (counts.get(label) || 0) + 1;
      counts.set(label, counted);
      toOut([label + ': ' + counted]);
    },
    countReset: function countReset(label) {
      label = labelOf(label);
      if (!counts.has(label)) return warning("Count for '" + label + "' does not exist");
      counts.delete(label);
    },
    time: function time(label) {
      label = labelOf(label);
      if (times.has(label)) return warning("Label '" + label + "' already exists for console.time()");
      times.set(label, now());
    },
    timeEnd: function timeEnd(label) {
      label = labelOf(label);
      if (logTime('timeEnd', label, [])) times.delete(label);
    },
    timeLog: function timeLog(label) {
      logTime('timeLog', labelOf(label), Array.prototype.slice.call(arguments, 1));
    },
    group: function group() { openGroup(arguments); },
    groupCollapsed: function groupCollapsed() { openGroup(arguments); },
    groupEnd: function groupEnd() { groupIndent = groupIndent.slice(0, groupIndent.length - 2); }
  };
  Object.keys(global.console).forEach(function (name) {
    if (!v8Console || typeof v8Console[name] !== 'function') return;
    var method = consoleCall.bind(global.console, v8Console[name], global.console[name]);
    Object.defineProperty(method, 'name', {value: name});
    global.console[name] = method;
  });
  return kroll;
})
