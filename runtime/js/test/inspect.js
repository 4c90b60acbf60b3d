// Values as Node's util.inspect shows them in assertion messages and test
// reports: `compact: false` (each property on a line of its own, keys
// sorted, as assert's diff compares them line by line) and the one-line
// form the reporters print `actual:` and `expected:` in, broken over lines
// as Node breaks them when longer than 72 columns.
'use strict';
var identifier = /^[a-zA-Z_][a-zA-Z_0-9]*$/;
var objectToString = Function.prototype.call.bind(Object.prototype.toString);
var errorToString = Function.prototype.call.bind(Error.prototype.toString);

// A string as Node quotes it, the console's own.
var quote = internal.util.quote;

function key(name) {
  if (typeof name === 'symbol') return '[' + name.toString() + ']';
  return identifier.test(name) ? name : quote(name);
}

function primitive(value) {
  switch (typeof value) {
    case 'string': return quote(value);
    case 'number': return Object.is(value, -0) ? '-0' : String(value);
    case 'bigint': return String(value) + 'n';
    case 'symbol': return value.toString();
    case 'undefined': return 'undefined';
    default: return value === null ? 'null' : String(value);
  }
}

function constructorName(value) {
  var proto = Object.getPrototypeOf(value);
  if (proto === null) return null;
  var ctor = proto.constructor;
  return typeof ctor === 'function' && typeof ctor.name === 'string' ? ctor.name : '';
}

function prefix(value, fallback, size) {
  var name = constructorName(value);
  if (name === null) return '[' + fallback + (size === undefined ? '' : '(' + size + ')') + ': null prototype] ';
  var tag = value[Symbol.toStringTag];
  var shown = name + (size === undefined ? '' : '(' + size + ')');
  if (typeof tag === 'string' && tag !== '' && tag !== name) shown += ' [' + tag + ']';
  return shown + ' ';
}

function ownKeys(value, ctx) {
  var keys = Object.keys(value);
  var symbols = Object.getOwnPropertySymbols(value).filter(function (s) {
    return Object.prototype.propertyIsEnumerable.call(value, s);
  });
  if (ctx.sorted) keys.sort();
  if (ctx.hide.length > 0 && ctx.seen.length === 1) {
    keys = keys.filter(function (k) { return ctx.hide.indexOf(k) === -1; });
  }
  return keys.concat(symbols);
}

function property(value, name, ctx, depth) {
  var desc = Object.getOwnPropertyDescriptor(value, name);
  var shown;
  if (desc.get || desc.set) {
    shown = desc.get ? (desc.set ? '[Getter/Setter]' : '[Getter]') : '[Setter]';
  } else {
    shown = format(desc.value, ctx, depth + 1);
  }
  return key(name) + ': ' + shown;
}

function join(entries, open, close, ctx, depth) {
  if (entries.length === 0) return open + close;
  var pad = '  '.repeat(depth);
  if (ctx.compact !== false) {
    var line = open + ' ' + entries.join(', ') + ' ' + close;
    var oneLine = entries.every(function (e) { return e.indexOf('\n') === -1; });
    if (oneLine && open.indexOf('\n') === -1 && line.length + pad.length <= ctx.breakLength) return line;
  }
  return open + '\n' + pad + '  ' + entries.join(',\n' + pad + '  ') + '\n' + pad + close;
}

function format(value, ctx, depth) {
  if (value === null || (typeof value !== 'object' && typeof value !== 'function')) {
    return primitive(value);
  }
  if (ctx.seen.indexOf(value) !== -1) return '[Circular *1]';
  if (depth > ctx.depth) return Array.isArray(value) ? '[Array]' : '[' + (constructorName(value) || 'Object') + ']';
  ctx.seen.push(value);
  try {
    return formatObject(value, ctx, depth);
  } finally {
    ctx.seen.pop();
  }
}

function formatObject(value, ctx, depth) {
  var entries = [];
  var keys = ownKeys(value, ctx);
  var base = '';
  if (typeof value === 'function') {
    var name = value.name ? ': ' + value.name : ' (anonymous)';
    base = '[' + (/^class\s/.test(Function.prototype.toString.call(value)) ? 'class' : 'Function') +
           (value.name ? name : /^class\s/.test(Function.prototype.toString.call(value)) ? ' (anonymous)' : name) + ']';
    if (keys.length === 0) return base;
    return join(keys.map(function (k) { return property(value, k, ctx, depth); }), base + ' {', '}', ctx, depth);
  }
  if (Array.isArray(value)) {
    for (var i = 0; i < value.length; i++) {
      if (Object.prototype.hasOwnProperty.call(value, i)) entries.push(format(value[i], ctx, depth + 1));
      else entries.push('<1 empty item>');
    }
    keys.forEach(function (k) { if (!/^(0|[1-9][0-9]*)$/.test(k)) entries.push(property(value, k, ctx, depth)); });
    var arrayName = constructorName(value);
    return join(entries, arrayName === 'Array' ? '[' : prefix(value, 'Array', value.length) + '[', ']', ctx, depth);
  }
  if (ArrayBuffer.isView(value) && !(value instanceof DataView)) {
    for (var j = 0; j < value.length; j++) entries.push(primitive(value[j]));
    return join(entries, prefix(value, 'TypedArray', value.length) + '[', ']', ctx, depth);
  }
  if (value instanceof Map) {
    value.forEach(function (v, k) { entries.push(format(k, ctx, depth + 1) + ' => ' + format(v, ctx, depth + 1)); });
    keys.forEach(function (k) { entries.push(property(value, k, ctx, depth)); });
    return join(entries, prefix(value, 'Map', value.size) + '{', '}', ctx, depth);
  }
  if (value instanceof Set) {
    value.forEach(function (v) { entries.push(format(v, ctx, depth + 1)); });
    keys.forEach(function (k) { entries.push(property(value, k, ctx, depth)); });
    return join(entries, prefix(value, 'Set', value.size) + '{', '}', ctx, depth);
  }
  if (value instanceof Date) {
    base = isNaN(value.getTime()) ? 'Invalid Date' : value.toISOString();
  } else if (value instanceof RegExp) {
    base = RegExp.prototype.toString.call(value);
  } else if (value instanceof Error) {
    var stack = typeof value.stack === 'string' && value.stack !== '' ? value.stack : errorToString(value);
    base = ctx.compact === false || stack.indexOf('\n    at ') === -1 ? '[' + errorToString(value) + ']' : stack;
    keys = keys.filter(function (k) { return k !== 'stack' && k !== 'message'; });
  } else if (typeof value === 'object' && objectToString(value) === '[object Promise]') {
    base = 'Promise';
  } else if (value instanceof Number || value instanceof String || value instanceof Boolean) {
    base = '[' + constructorName(value) + ': ' + primitive(value.valueOf()) + ']';
    if (value instanceof String) keys = keys.filter(function (k) { return !/^(0|[1-9][0-9]*)$/.test(k); });
  }
  keys.forEach(function (k) { entries.push(property(value, k, ctx, depth)); });
  if (base !== '') {
    if (entries.length === 0) return base;
    return join(entries, base + ' {', '}', ctx, depth);
  }
  var objectName = constructorName(value);
  var open = objectName === 'Object' ? '{' : prefix(value, 'Object') + '{';
  return join(entries, open, '}', ctx, depth);
}

// options: compact (false: a line per property), sorted, depth, hide.
function inspect(value, options) {
  var given = options || {};
  var ctx = {
    compact: given.compact === undefined ? 3 : given.compact,
    sorted: !!given.sorted,
    depth: given.depth === undefined ? 2 : given.depth,
    breakLength: given.breakLength === undefined ? 72 : given.breakLength,
    // Own properties of the value itself left out (what is shown apart).
    hide: given.hide || [],
    seen: []
  };
  return format(value, ctx, 0);
}

module.exports = { inspect: inspect, quote: quote };
