// The `Titanium` binding and the runtime's own JavaScript.

#include "lifetime/Builtins.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "jni/Exceptions.h"
#include "lifetime/ConsoleScript.h"

namespace titanium {
namespace host {
namespace internal {

namespace {

void bindTitanium(v8::Local<v8::Object> exports, v8::Local<v8::Context> context) {
  v8::Isolate* isolate = context->GetIsolate();
  v8::Local<v8::Object> titanium = v8::Object::New(isolate);
  static_cast<void>(titanium->Set(context, newText(isolate, "name"), newText(isolate, "Titanium")));
  static_cast<void>(exports->Set(context, newText(isolate, "Titanium"), titanium));
}

bindings::BindEntry gTitaniumBinding = {"Titanium", &bindTitanium, nullptr};

// kroll and console. What it is handed: binding(name), writeOut(text),
// writeErr(text), now() (milliseconds on a monotonic clock), the
// console's formatting (ConsoleScript.h) and consoleCall(v8Method,
// hostMethod, ...args).
constexpr char kRuntimeScript[] = R"JS(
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
)JS";

void nativeBinding(const v8::FunctionCallbackInfo<v8::Value>& info) {
  auto* runtime = static_cast<Runtime*>(info.Data().As<v8::External>()->Value());
  v8::Isolate* isolate = info.GetIsolate();
  v8::String::Utf8Value name(isolate, info[0]);
  if (*name == nullptr) return;
  // "a\0b" must not bind "a".
  if (std::strlen(*name) != static_cast<size_t>(name.length())) {
    throwError(isolate, "No such binding: a binding name has no NUL inside");
    return;
  }
  v8::Local<v8::Object> exports;
  if (runtime->binding(*name).ToLocal(&exports)) info.GetReturnValue().Set(exports);
}

void writeTo(const v8::FunctionCallbackInfo<v8::Value>& info, FILE* stream) {
  v8::Isolate* isolate = info.GetIsolate();
  v8::Local<v8::String> text;
  if (!info[0]->ToString(isolate->GetCurrentContext()).ToLocal(&text)) return;
  const std::string line = utf8(isolate, text);
  std::fwrite(line.data(), 1, line.size(), stream);
  std::fputc('\n', stream);
  std::fflush(stream);
}

void writeOut(const v8::FunctionCallbackInfo<v8::Value>& info) { writeTo(info, stdout); }

// What the console's formatting cannot tell from JavaScript: a Proxy's
// target (shown without running its traps) and a promise's state.
void peek(const v8::FunctionCallbackInfo<v8::Value>& info) {
  v8::Isolate* isolate = info.GetIsolate();
  v8::Local<v8::Context> context = isolate->GetCurrentContext();
  v8::Local<v8::Value> value = info[0];
  v8::Local<v8::Array> result;
  if (value->IsProxy()) {
    v8::Local<v8::Value> items[] = {newText(isolate, "proxy"), value.As<v8::Proxy>()->GetTarget()};
    result = v8::Array::New(isolate, items, 2);
  } else if (value->IsPromise()) {
    v8::Local<v8::Promise> promise = value.As<v8::Promise>();
    const v8::Promise::PromiseState state = promise->State();
    v8::Local<v8::Value> items[] = {
        newText(isolate, "promise"),
        newText(isolate, state == v8::Promise::kPending     ? "pending"
                         : state == v8::Promise::kFulfilled ? "fulfilled"
                                                            : "rejected"),
        state == v8::Promise::kPending ? v8::Undefined(isolate).As<v8::Value>()
                                       : promise->Result()};
    result = v8::Array::New(isolate, items, 3);
  } else {
    v8::Local<v8::Value> items[] = {v8::String::Empty(isolate)};
    result = v8::Array::New(isolate, items, 1);
  }
  static_cast<void>(context);
  info.GetReturnValue().Set(result);
}
void writeErr(const v8::FunctionCallbackInfo<v8::Value>& info) { writeTo(info, stderr); }

// A console method as Node's inspector binding makes it: V8's own method
// first (for a debugger, which records the stack from the caller, this
// native function being no frame of it), then the host's.
void consoleCall(const v8::FunctionCallbackInfo<v8::Value>& info) {
  v8::Isolate* isolate = info.GetIsolate();
  v8::Local<v8::Context> context = isolate->GetCurrentContext();
  if (info.Length() < 2 || !info[0]->IsFunction() || !info[1]->IsFunction()) return;
  std::vector<v8::Local<v8::Value>> args;
  for (int i = 2; i < info.Length(); ++i) args.push_back(info[i]);
  const int count = static_cast<int>(args.size());
  if (info[0].As<v8::Function>()->Call(context, info.This(), count, args.data()).IsEmpty()) return;
  v8::Local<v8::Value> result;
  if (info[1].As<v8::Function>()->Call(context, info.This(), count, args.data()).ToLocal(&result)) {
    info.GetReturnValue().Set(result);
  }
}

void nowMs(const v8::FunctionCallbackInfo<v8::Value>& info) {
  using namespace std::chrono;
  info.GetReturnValue().Set(
      duration<double, std::milli>(steady_clock::now().time_since_epoch()).count());
}

}  // namespace

bindings::BindEntry* builtinBinding(const char* name) {
  return std::strcmp(name, gTitaniumBinding.name) == 0 ? &gTitaniumBinding : nullptr;
}

v8::Local<v8::Object> runRuntimeScript(v8::Local<v8::Context> context, Runtime* runtime) {
  v8::Isolate* isolate = context->GetIsolate();
  v8::EscapableHandleScope scope(isolate);
  // The runtime's scripts under names of their own, apart from the app's.
  auto compile = [&](const char* source, const char* name) {
    v8::ScriptOrigin origin(isolate, newText(isolate, name));
    return v8::Script::Compile(context, newText(isolate, source), &origin)
        .ToLocalChecked()
        ->Run(context)
        .ToLocalChecked()
        .As<v8::Function>();
  };
  auto native = [&](v8::FunctionCallback callback) -> v8::Local<v8::Value> {
    return v8::Function::New(context, callback, v8::External::New(isolate, runtime))
        .ToLocalChecked();
  };
  v8::Local<v8::Value> peekFunction = native(peek);
  v8::Local<v8::Value> util = compile(kConsoleScript, "ti-host:runtime/console.js")
                                  ->Call(context, v8::Undefined(isolate), 1, &peekFunction)
                                  .ToLocalChecked();
  v8::Local<v8::Function> factory = compile(kRuntimeScript, "ti-host:runtime/kroll.js");
  v8::Local<v8::Value> args[] = {context->Global(), native(nativeBinding), native(writeOut),
                                 native(writeErr), native(nowMs), util, native(consoleCall)};
  v8::Local<v8::Value> kroll =
      factory->Call(context, v8::Undefined(isolate), 7, args).ToLocalChecked();
  return scope.Escape(kroll.As<v8::Object>());
}

}  // namespace internal
}  // namespace host
}  // namespace titanium
