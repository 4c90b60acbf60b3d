// The runtime's console formatting, as Node's util.format and util.inspect
// write the common cases: strings bare at the top and quoted inside, objects
// and arrays to a depth of 2 with cycles marked, Errors by their stacks,
// Maps, Sets, typed arrays, dates, boxed values, getters shown as [Getter]
// without being called, a Proxy shown by its target without its traps run,
// short values on one line and longer ones broken as Node breaks them, and
// the format directives %s %d %i %f %j %o %O %c %%.
//
// The script evaluates to a function of `peek(value)`, a native that tells
// what JavaScript cannot: [kind, ...] with kind "proxy" (and its target) or
// "promise" (and its state and result). It returns { format, inspect, quote }.
(function (peek) {
  'use strict';
  var compact = 3;
  var maxStringLength = 10000;

  var identifier = /^[a-zA-Z_][a-zA-Z_0-9]*$/;
  var hasOwn = Function.prototype.call.bind(Object.prototype.hasOwnProperty);
  var objectToString = Function.prototype.call.bind(Object.prototype.toString);
  var errorToString = Function.prototype.call.bind(Error.prototype.toString);
  var typedArrayPrototype = Object.getPrototypeOf(Uint8Array.prototype);
  var typedArrayTag = Object.getOwnPropertyDescriptor(typedArrayPrototype, Symbol.toStringTag).get;

  function quote(text) {
    var q = "'";
    if (text.indexOf("'") !== -1) {
      if (text.indexOf('"') === -1) q = '"';
      else if (text.indexOf('`') === -1 && text.indexOf('${') === -1) q = '`';
    }
    var out = '';
    for (var i = 0; i < text.length; i++) {
      var c = text[i], code = text.charCodeAt(i);
      if (c === q || c === '\\') out += '\\' + c;
      else if (c === '\n') out += '\\n';
      else if (c === '\t') out += '\\t';
      else if (c === '\r') out += '\\r';
      else if (c === '\b') out += '\\b';
      else if (c === '\f') out += '\\f';
      else if (c === '\v') out += '\\v';
      else if (code < 0x20 || code === 0x7f) out += '\\x' + (code < 16 ? '0' : '') + code.toString(16).toUpperCase();
      else out += c;
    }
    return q + out + q;
  }

  function formatNumber(n) { return Object.is(n, -0) ? '-0' : String(n); }

  function formatPrimitive(value, ctx) {
    switch (typeof value) {
      case 'string': {
        var more = '';
        if (value.length > maxStringLength) {
          more = '... ' + (value.length - maxStringLength) + ' more character' +
                 (value.length - maxStringLength > 1 ? 's' : '');
          value = value.slice(0, maxStringLength);
        }
        // Long strings inside objects are split at their line breaks.
        if (ctx.indentationLvl + value.length > ctx.breakLength && value.length > 16 &&
            value.indexOf('\n') !== -1 && value.indexOf('\n') !== value.length - 1) {
          var lines = value.split(/(?<=\n)/);
          return lines.map(quote).join(' +\n' + ' '.repeat(ctx.indentationLvl + 2)) + more;
        }
        return quote(value) + more;
      }
      case 'number': return formatNumber(value);
      case 'bigint': return String(value) + 'n';
      case 'boolean': return String(value);
      case 'undefined': return 'undefined';
      case 'symbol': return symbolText(value);
    }
    return String(value);
  }

  function symbolText(symbol) {
    return 'Symbol(' + (symbol.description === undefined ? '' : symbol.description) + ')';
  }

  function constructorName(object) {
    var seen = 0;
    for (var proto = object; proto !== null && seen < 1000; seen++) {
      var descriptor = Object.getOwnPropertyDescriptor(proto, 'constructor');
      if (descriptor !== undefined && typeof descriptor.value === 'function' &&
          descriptor.value.name !== '') {
        return descriptor.value.name;
      }
      proto = Object.getPrototypeOf(proto);
    }
    return null;
  }

  function keyText(key) {
    if (typeof key === 'symbol') return '[' + symbolText(key) + ']';
    return identifier.test(key) ? key : quote(key);
  }

  function ownKeys(object, arrayLike) {
    var keys = Object.keys(object);
    if (arrayLike) keys = keys.filter(function (key) { return !/^(0|[1-9][0-9]*)$/.test(key) || Number(key) >= 4294967295; });
    var symbols = Object.getOwnPropertySymbols(object).filter(function (symbol) {
      var descriptor = Object.getOwnPropertyDescriptor(object, symbol);
      return descriptor !== undefined && descriptor.enumerable;
    });
    return keys.concat(symbols);
  }

  function formatProperty(object, key, recurseTimes, ctx, arrayItem) {
    var descriptor = Object.getOwnPropertyDescriptor(object, key) || { value: object[key], enumerable: true };
    var text;
    if (descriptor.value !== undefined || !('get' in descriptor || 'set' in descriptor)) {
      ctx.indentationLvl += arrayItem ? 2 : 2;
      text = formatValue(descriptor.value, recurseTimes, ctx);
      ctx.indentationLvl -= 2;
    } else if (descriptor.get !== undefined) {
      text = descriptor.set !== undefined ? '[Getter/Setter]' : '[Getter]';
    } else {
      text = descriptor.set !== undefined ? '[Setter]' : 'undefined';
    }
    if (arrayItem) return text;
    // A hidden key shown all the same (an Error's cause) in brackets.
    if (descriptor.enumerable === false && typeof key !== 'symbol') return '[' + key + ']: ' + text;
    return keyText(key) + ': ' + text;
  }

  function isBelowBreakLength(ctx, output, start, base) {
    var totalLength = output.length + start;
    if (totalLength + output.length > ctx.breakLength) return false;
    for (var i = 0; i < output.length; i++) {
      totalLength += output[i].length;
      if (totalLength > ctx.breakLength) return false;
    }
    return base === '' || base.indexOf('\n') === -1;
  }

  function groupArrayElements(ctx, output, value) {
    var totalLength = 0, maxLength = 0, i = 0;
    var outputLength = output.length;
    if (ctx.truncated) outputLength--;
    var separatorSpace = 2;
    var dataLen = new Array(outputLength);
    for (; i < outputLength; i++) {
      var len = output[i].length;
      dataLen[i] = len;
      totalLength += len + separatorSpace;
      if (maxLength < len) maxLength = len;
    }
    var actualMax = maxLength + separatorSpace;
    if (actualMax * 3 + ctx.indentationLvl < ctx.breakLength &&
        (totalLength / actualMax > 5 || maxLength <= 6)) {
      var averageBias = Math.sqrt(actualMax - totalLength / output.length);
      var biasedMax = Math.max(actualMax - 3 - averageBias, 1);
      var columns = Math.min(
          Math.round(Math.sqrt(2.5 * biasedMax * outputLength) / biasedMax),
          Math.floor((ctx.breakLength - ctx.indentationLvl) / actualMax),
          compact * 4,
          15);
      if (columns <= 1) return output;
      var tmp = [];
      var maxLineLength = [];
      for (var c = 0; c < columns; c++) {
        var lineLength = 0;
        for (var j = c; j < output.length; j += columns) {
          if (dataLen[j] > lineLength) lineLength = dataLen[j];
        }
        maxLineLength.push(lineLength + separatorSpace);
      }
      var padStart = true;
      if (value !== undefined) {
        for (var k = 0; k < output.length; k++) {
          if (typeof value[k] !== 'number' && typeof value[k] !== 'bigint') {
            padStart = false;
            break;
          }
        }
      }
      for (var row = 0; row < outputLength; row += columns) {
        var max = Math.min(row + columns, outputLength);
        var line = '';
        var m = row;
        for (; m < max - 1; m++) {
          var cell = output[m] + ', ';
          line += padStart ? cell.padStart(maxLineLength[m - row], ' ')
                           : cell.padEnd(maxLineLength[m - row], ' ');
        }
        if (padStart) {
          line += output[m].padStart(maxLineLength[m - row] - separatorSpace, ' ');
        } else {
          line += output[m];
        }
        tmp.push(line);
      }
      if (ctx.truncated) tmp.push(output[outputLength]);
      output = tmp;
    }
    return output;
  }

  function reduceToSingleString(ctx, output, base, braces, isArray, recurseTimes, value) {
    var entries = output.length;
    if (isArray && entries > 6) output = groupArrayElements(ctx, output, value);
    if (ctx.currentDepth - recurseTimes < compact && entries === output.length) {
      var start = output.length + ctx.indentationLvl + braces[0].length + base.length + 10;
      if (isBelowBreakLength(ctx, output, start, base)) {
        var joined = output.join(', ');
        if (joined.indexOf('\n') === -1) {
          return (base ? base + ' ' : '') + braces[0] + ' ' + joined + ' ' + braces[1];
        }
      }
    }
    var indentation = '\n' + ' '.repeat(ctx.indentationLvl);
    return (base ? base + ' ' : '') + braces[0] + indentation + '  ' +
           output.join(',' + indentation + '  ') + indentation + braces[1];
  }

  function stackOf(error) {
    var stack;
    try { stack = error.stack; } catch (e) { stack = undefined; }
    if (stack) return String(stack);
    try { return errorToString(error); } catch (e) { return 'Error'; }
  }

  // The name the constructor gives the first line, where the stack's own
  // name says less ("Error: x" of a class ValidationError), as Node's.
  function improveStack(stack, constructor, name) {
    var length = name.length;
    if (constructor === null || !name.endsWith('Error') || !stack.startsWith(name) ||
        (stack.length !== length && stack[length] !== ':' && stack[length] !== '\n')) {
      return stack;
    }
    if (name === constructor) return stack;
    if (constructor.indexOf(name) !== -1) {
      return length === 0 ? constructor + ': ' + stack : constructor + stack.slice(length);
    }
    return constructor + ' [' + name + ']' + stack.slice(length);
  }

  // The first index of a run of more than 3 lines of `a` that `b` has too.
  function identicalSequenceRange(a, b) {
    for (var i = 0; i < a.length - 3; i++) {
      var pos = b.indexOf(a[i]);
      if (pos !== -1) {
        var rest = b.length - pos;
        if (rest > 3) {
          var len = 1;
          var maxLen = Math.min(a.length - i, rest);
          while (maxLen > len && a[i + len] === b[pos + len]) len++;
          if (len > 3) return {len: len, offset: i};
        }
      }
    }
    return {len: 0, offset: 0};
  }

  // An Error's frames, those it shares with its cause's folded as Node
  // folds them.
  function stackFrames(error, frames) {
    var lines = frames.split('\n');
    var cause;
    try { cause = error.cause; } catch (e) { cause = undefined; }
    if (cause !== null && cause !== undefined && (cause instanceof Error || objectToString(cause) === '[object Error]')) {
      var causeStack = stackOf(cause);
      var causeStart = causeStack.indexOf('\n    at');
      if (causeStart !== -1) {
        var range = identicalSequenceRange(lines, causeStack.slice(causeStart + 1).split('\n'));
        if (range.len > 0) {
          var skipped = range.len - 2;
          lines.splice(range.offset + 1, skipped, '    ... ' + skipped + ' lines matching cause stack trace ...');
        }
      }
    }
    return lines;
  }

  // An Error by its stack, as Node's util.inspect shows it; `keys` loses
  // the name, message and stack that the stack shows already, and gains
  // `cause` (and an AggregateError's `errors`), shown in brackets.
  function formatError(error, constructor, keys, ctx) {
    var name;
    try { name = error.name != null ? String(error.name) : 'Error'; } catch (e) { name = 'Error'; }
    var stack = stackOf(error);
    if (!ctx.showHidden && keys.length !== 0) {
      ['name', 'message', 'stack'].forEach(function (key) {
        var index = keys.indexOf(key);
        var shown;
        try { shown = String(error[key]); } catch (e) { return; }
        if (index !== -1 && stack.indexOf(shown) !== -1) keys.splice(index, 1);
      });
    }
    if ('cause' in error && keys.indexOf('cause') === -1) keys.push('cause');
    if (Array.isArray(error.errors) && keys.indexOf('errors') === -1) keys.push('errors');
    stack = improveStack(stack, constructor, name);
    var message;
    try { message = error.message; } catch (e) { message = undefined; }
    var pos = (message && stack.indexOf(message)) || -1;
    if (pos !== -1) pos += message.length;
    var stackStart = stack.indexOf('\n    at', pos);
    if (stackStart === -1) {
      stack = '[' + stack + ']';
    } else {
      stack = stack.slice(0, stackStart) + '\n' +
              stackFrames(error, stack.slice(stackStart + 1)).join('\n');
    }
    if (ctx.indentationLvl !== 0) {
      var indentation = ' '.repeat(ctx.indentationLvl);
      stack = stack.split('\n').join('\n' + indentation);
    }
    return stack;
  }

  // An ArrayBuffer's bytes in hex, as Node shows them.
  function formatArrayBuffer(buffer, ctx) {
    var bytes;
    try { bytes = new Uint8Array(buffer); } catch (e) { return ['(detached)']; }
    var shown = Math.min(ctx.maxArrayLength, bytes.length);
    var hex = [];
    for (var i = 0; i < shown; i++) hex.push((bytes[i] < 16 ? '0' : '') + bytes[i].toString(16));
    var text = hex.join(' ');
    var remaining = bytes.length - ctx.maxArrayLength;
    if (remaining > 0) text += ' ... ' + remaining + ' more byte' + (remaining > 1 ? 's' : '');
    return ['[Uint8Contents]: <' + text + '>'];
  }

  function functionBase(fn) {
    var source = '';
    try { source = Function.prototype.toString.call(fn); } catch (e) {}
    if (source.slice(0, 5) === 'class' && /^class[\s{]/.test(source)) {
      return '[class ' + (fn.name || '(anonymous)') + ']';
    }
    var tag = objectToString(fn).slice(8, -1);
    var kind = tag === 'AsyncFunction' ? 'AsyncFunction'
             : tag === 'GeneratorFunction' ? 'GeneratorFunction'
             : tag === 'AsyncGeneratorFunction' ? 'AsyncGeneratorFunction' : 'Function';
    return '[' + kind + (fn.name ? ': ' + fn.name : ' (anonymous)') + ']';
  }

  function formatValue(value, recurseTimes, ctx) {
    if (value === null) return 'null';
    if (typeof value !== 'object' && typeof value !== 'function') {
      return formatPrimitive(value, ctx);
    }
    var peeked = peek(value);
    if (peeked[0] === 'proxy') return formatValue(peeked[1], recurseTimes, ctx);
    if (ctx.seen.indexOf(value) !== -1) {
      var index = ctx.circular.get(value);
      if (index === undefined) {
        index = ctx.circular.size + 1;
        ctx.circular.set(value, index);
      }
      return '[Circular *' + index + ']';
    }
    return formatRaw(value, recurseTimes, ctx, peeked);
  }

  function formatRaw(value, recurseTimes, ctx, peeked) {
    var name = constructorName(value);
    var tag = objectToString(value).slice(8, -1);
    var prefix = function (fallback, size) {
      var shown = name === null ? '[' + fallback + ': null prototype]' : name;
      if (size !== undefined) shown += '(' + size + ')';
      return shown + ' ';
    };
    var braces, formatter, base = '', keys, isArray = false, extra = [];
    var noEntries = false;
    if (Array.isArray(value)) {
      isArray = true;
      keys = ownKeys(value, true);
      braces = [(name === 'Array' ? '' : prefix('Array', value.length)) + '[', ']'];
      if (value.length === 0 && keys.length === 0) return braces[0] + ']';
      formatter = formatArray;
    } else if (typeof value === 'function') {
      base = functionBase(value);
      keys = ownKeys(value, false).filter(function (key) { return key !== 'prototype'; });
      if (keys.length === 0) return base;
      braces = ['{', '}'];
      formatter = formatObjectEntries;
    } else if (value instanceof Error || tag === 'Error') {
      // %o shows the hidden stack and message too.
      keys = ctx.showHidden ? Object.getOwnPropertyNames(value) : ownKeys(value, false);
      base = formatError(value, name, keys, ctx);
      if (keys.length === 0) return base;
      braces = ['{', '}'];
      formatter = formatObjectEntries;
    } else if (value instanceof Map || tag === 'Map') {
      keys = ownKeys(value, false);
      braces = [prefix('Map', value.size) + '{', '}'];
      if (value.size === 0 && keys.length === 0) return braces[0] + '}';
      formatter = formatMap;
    } else if (value instanceof Set || tag === 'Set') {
      keys = ownKeys(value, false);
      braces = [prefix('Set', value.size) + '{', '}'];
      if (value.size === 0 && keys.length === 0) return braces[0] + '}';
      formatter = formatSet;
    } else if (ArrayBuffer.isView(value) && !(value instanceof DataView)) {
      isArray = true;
      keys = ownKeys(value, true);
      var typed = typedArrayTag.call(value);
      braces = [prefix(typed, value.length) + '[', ']'];
      if (value.length === 0 && keys.length === 0) return braces[0] + ']';
      formatter = formatArray;
    } else if (tag === 'ArrayBuffer' || tag === 'SharedArrayBuffer') {
      keys = ['byteLength'].concat(ownKeys(value, false));
      braces = [prefix(tag) + '{', '}'];
      formatter = function (v, depth, context) { return formatArrayBuffer(v, context); };
    } else if (tag === 'DataView') {
      // .buffer last: it is no primitive as the others are.
      keys = ['byteLength', 'byteOffset', 'buffer'].concat(ownKeys(value, false));
      braces = [prefix('DataView') + '{', '}'];
      formatter = formatObjectEntries;
    } else if (tag === 'WeakMap' || tag === 'WeakSet') {
      // Their entries are out of JavaScript's reach.
      keys = ownKeys(value, false);
      braces = [prefix(tag) + '{', '}'];
      formatter = function () { return ['<items unknown>']; };
    } else if (peeked[0] === 'promise') {
      keys = ownKeys(value, false);
      braces = [prefix('Promise') + '{', '}'];
      formatter = function (v, depth) {  // (value, recurseTimes, ctx) as the others
        if (peeked[1] === 'pending') return ['<pending>'];
        ctx.indentationLvl += 2;
        var shown = formatValue(peeked[2], depth, ctx);
        ctx.indentationLvl -= 2;
        return [peeked[1] === 'rejected' ? '<rejected> ' + shown : shown];
      };
    } else {
      keys = ownKeys(value, false);
      if (value instanceof Date || tag === 'Date') {
        base = isNaN(value.getTime()) ? 'Invalid Date' : value.toISOString();
        if (name !== 'Date') base = prefix('Date') + base;
      } else if (value instanceof RegExp || tag === 'RegExp') {
        base = RegExp.prototype.toString.call(value);
      } else if (tag === 'Number' || tag === 'String' || tag === 'Boolean' || tag === 'BigInt' ||
                 tag === 'Symbol') {
        var inner = value.valueOf();
        var shownInner = typeof inner === 'string' ? quote(inner) : formatPrimitive(inner, ctx);
        base = '[' + tag + (name === null ? ' (null prototype)' : '') + ': ' + shownInner + ']';
        if (tag === 'String') {
          keys = keys.filter(function (key) { return !/^(0|[1-9][0-9]*)$/.test(key); });
        }
      } else if (tag === 'Arguments') {
        isArray = true;
        keys = ownKeys(value, true);
        braces = ['[Arguments] [', ']'];
        if (value.length === 0 && keys.length === 0) return braces[0] + ']';
        formatter = formatArray;
      }
      if (formatter === undefined) {
        if (base !== '' && keys.length === 0) return base;
        if (base === '') {
          var shownTag = tag !== 'Object' && tag !== name ? ' [' + tag + ']' : '';
          braces = [(name === 'Object' ? (shownTag ? 'Object' + shownTag + ' ' : '')
                                       : (name === null ? '[Object: null prototype]' + shownTag + ' '
                                                        : name + shownTag + ' ')) + '{', '}'];
          if (keys.length === 0) return braces[0] + '}';
        } else {
          braces = ['{', '}'];
        }
        formatter = formatObjectEntries;
      }
    }

    if (recurseTimes > ctx.depth && ctx.depth !== null) {
      var shownName = name === null ? 'Object: null prototype' : name;
      return isArray ? '[' + (name === null ? 'Array' : shownName) + ']' : '[' + (shownName || tag) + ']';
    }
    recurseTimes += 1;
    ctx.seen.push(value);
    ctx.currentDepth = recurseTimes;
    var output;
    try {
      output = formatter(value, recurseTimes, ctx);
      for (var i = 0; i < keys.length; i++) {
        output.push(formatProperty(value, keys[i], recurseTimes, ctx, false));
      }
      // %o shows what is hidden too; of that, an array's length.
      if (ctx.showHidden && Array.isArray(value)) output.push('[length]: ' + value.length);
    } finally {
      ctx.seen.pop();
    }
    var reference = ctx.circular.get(value);
    if (reference !== undefined) {
      var mark = '<ref *' + reference + '>';
      if (base === '') braces[0] = mark + ' ' + braces[0];
      else base = mark + ' ' + base;
    }
    return reduceToSingleString(ctx, output, base, braces, isArray, recurseTimes, value);
  }

  function emptyItems(count) {
    return '<' + count + ' empty item' + (count > 1 ? 's' : '') + '>';
  }

  function moreItems(count) {
    return '... ' + count + ' more item' + (count > 1 ? 's' : '');
  }

  function formatArray(value, recurseTimes, ctx) {
    var output = [];
    var length = value.length;
    var shown = Math.min(ctx.maxArrayLength, length);
    for (var i = 0; i < shown; i++) {
      if (!hasOwn(value, i)) return formatSparseArray(value, recurseTimes, ctx, shown, output, i);
      output.push(formatProperty(value, i, recurseTimes, ctx, true));
    }
    // Set after the items: an item's own formatting sets it for itself.
    ctx.truncated = false;
    if (length > shown) {
      output.push(moreItems(length - shown));
      ctx.truncated = true;
    }
    return output;
  }

  // From the first hole on, the own index keys are walked instead of every
  // index, so a length of 2**32-1 with a few elements costs a few steps.
  // Object.keys lists the index keys first, ascending, and the first
  // `index` of them are 0..index-1 (the dense start already shown).
  function formatSparseArray(value, recurseTimes, ctx, shown, output, index) {
    var keys = Object.keys(value);
    for (var k = index; k < keys.length && output.length < shown; k++) {
      var key = keys[k];
      if (!/^(0|[1-9][0-9]*)$/.test(key)) break;
      var at = Number(key);
      if (at > 4294967294) break;  // not an index: a property, shown with the keys
      if (at !== index) {
        output.push(emptyItems(at - index));
        index = at;
        if (output.length >= shown) break;
      }
      output.push(formatProperty(value, key, recurseTimes, ctx, true));
      index++;
    }
    var remaining = value.length - index;
    ctx.truncated = false;
    if (output.length < shown) {
      if (remaining > 0) output.push(emptyItems(remaining));
    } else if (remaining > 0) {
      output.push(moreItems(remaining));
      ctx.truncated = true;
    }
    return output;
  }

  function formatMap(value, recurseTimes, ctx) {
    var output = [];
    ctx.indentationLvl += 2;
    Map.prototype.forEach.call(value, function (v, k) {
      output.push(formatValue(k, recurseTimes, ctx) + ' => ' + formatValue(v, recurseTimes, ctx));
    });
    ctx.indentationLvl -= 2;
    return output;
  }

  function formatSet(value, recurseTimes, ctx) {
    var output = [];
    ctx.indentationLvl += 2;
    Set.prototype.forEach.call(value, function (v) { output.push(formatValue(v, recurseTimes, ctx)); });
    ctx.indentationLvl -= 2;
    return output;
  }

  function formatObjectEntries() { return []; }

  // `options`: depth (2), showHidden, breakLength (80), maxArrayLength
  // (100), as Node's util.inspect takes them.
  function inspect(value, options) {
    var given = options === undefined || options === null ? {} : options;
    var ctx = {
      seen: [], circular: new Map(), indentationLvl: 0, currentDepth: 0,
      depth: given.depth === undefined ? 2 : given.depth === null ? Infinity : given.depth,
      truncated: false, showHidden: given.showHidden === true,
      breakLength: given.breakLength === undefined ? 80 : given.breakLength,
      maxArrayLength: given.maxArrayLength === undefined ? 100 : given.maxArrayLength
    };
    return formatValue(value, 0, ctx);
  }

  var builtIns = ['Object', 'Array', 'Error', 'Date', 'RegExp', 'Map', 'Set', 'WeakMap',
                  'WeakSet', 'Function', 'Number', 'String', 'Boolean', 'Symbol', 'BigInt',
                  'Promise', 'ArrayBuffer', 'SharedArrayBuffer', 'DataView', 'Int8Array',
                  'Uint8Array', 'Uint8ClampedArray', 'Int16Array', 'Uint16Array', 'Int32Array',
                  'Uint32Array', 'Float32Array', 'Float64Array', 'BigInt64Array',
                  'BigUint64Array', 'TypeError', 'RangeError', 'SyntaxError', 'ReferenceError',
                  'EvalError', 'URIError', 'AggregateError'];

  // As Node decides for %s: an object whose toString is a built-in one is
  // inspected, one with a toString of its own is asked for it.
  function hasBuiltInToString(value) {
    var peeked = peek(value);
    if (peeked[0] === 'proxy') return true;
    if (typeof value.toString !== 'function') return true;
    if (hasOwn(value, 'toString')) return false;
    var pointer = value;
    do {
      pointer = Object.getPrototypeOf(pointer);
    } while (pointer !== null && !hasOwn(pointer, 'toString'));
    if (pointer === null) return true;
    var descriptor = Object.getOwnPropertyDescriptor(pointer, 'constructor');
    return descriptor !== undefined && typeof descriptor.value === 'function' &&
           builtIns.indexOf(descriptor.value.name) !== -1;
  }

  function formatWithOptions(args) {
    var first = args[0];
    var out = '';
    var a = 0;
    if (typeof first === 'string') {
      a = 1;
      var last = 0;
      for (var i = 0; i < first.length - 1; i++) {
        if (first.charCodeAt(i) !== 37) continue;  // '%'
        var code = first[i + 1];
        if (code === '%') {
          out += first.slice(last, i) + '%';
          last = i + 2;
          i++;
          continue;
        }
        if (a >= args.length) continue;
        var piece;
        var arg = args[a];
        switch (code) {
          case 's':
            if (typeof arg === 'bigint') piece = String(arg) + 'n';
            else if (typeof arg === 'number') piece = formatNumber(arg);
            else if (typeof arg === 'symbol') piece = symbolText(arg);
            else if (arg !== null && typeof arg === 'object' && hasBuiltInToString(arg)) piece = inspect(arg, {depth: 0});
            else piece = String(arg);
            break;
          case 'd':
            piece = typeof arg === 'bigint' ? String(arg) + 'n'
                  : typeof arg === 'symbol' ? 'NaN'
                  : (arg !== null && typeof arg === 'object') ? 'NaN' : formatNumber(Number(arg));
            break;
          case 'i':
            piece = typeof arg === 'bigint' ? String(arg) + 'n'
                  : typeof arg === 'symbol' ? 'NaN' : formatNumber(parseInt(arg));
            break;
          case 'f':
            piece = typeof arg === 'symbol' ? 'NaN' : formatNumber(parseFloat(arg));
            break;
          case 'j':
            try { piece = JSON.stringify(arg); } catch (e) {
              if (e instanceof TypeError && /circular/i.test(e.message)) piece = '[Circular]';
              else throw e;
            }
            break;
          case 'o':
            piece = inspect(arg, {depth: 4, showHidden: true});
            break;
          case 'O':
            piece = inspect(arg);
            break;
          case 'c':
            piece = '';
            break;
          default:
            continue;
        }
        out += first.slice(last, i) + piece;
        last = i + 2;
        i++;
        a++;
      }
      out += first.slice(last);
    }
    for (; a < args.length; a++) {
      var value = args[a];
      if (out !== '' || a > 0) out += ' ';
      out += typeof value === 'string' ? value : inspect(value);
    }
    return out;
  }

  return {
    format: function format() { return formatWithOptions(arguments); },
    inspect: inspect,
    quote: quote
  };
})
