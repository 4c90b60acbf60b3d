/*
 * Turns fuzz input bytes into a program of JavaScript statements and host actions, runs it against
 * the module in a new runtime and returns the violations found, none if all went well. The
 * statements name their values by index into pools that the prelude script builds, so the pool
 * sizes must be read from a live runtime before bytes can be decoded. Each statement runs inside
 * __run, which hands its result or exception to a native callback for judging. Once the runtime is
 * gone, leaked references and log lines are judged too, against a baseline that a warm-up run has
 * to set first.
 */
#include "FuzzHarness.h"

#include <jni.h>
#include <v8.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>

#include "LogCapture.h"
#include "ModuleFacts.h"
#include "RuntimeLeaks.h"
#include "titanium/JNIUtil.h"
#include "titanium/Proxy.h"
#include "titanium/host/Runtime.h"

namespace titanium {
namespace fuzz {

namespace {

using testing::Gives;
using testing::kBootstrapTag;
using testing::kMembers;
using testing::kModuleId;
using testing::kModuleJavaClass;
using testing::kModuleTag;
using testing::kViewJavaClass;
using testing::LogCapture;
using testing::LogLine;
using testing::Member;

// Everything a statement may name. Values are fetched by index into pools,
// so the generated text stays short; own properties of arrays and of the
// global object are found before anything planted on a prototype. The
// pools' sizes are read back once the prelude has run (kPoolSizes).
// __methodNames, the module's methods in the order of the tests' member
// table, is defined before it runs; `method` holds the same functions as M
// by name, for statements written by hand.
constexpr char kPrelude[] = R"JS(
var __R = Reflect.apply, __C = Reflect.construct, __dp = Object.defineProperty;
var __check = __native.check, __S = __native.sentinel;
function __run(i, k, f) {
  var t = false, v;
  try { v = f(); } catch (e) { t = true; v = e; }
  __check(i, k, t, v);
}
var P = module.constructor.prototype;
var M = [], method = {};
__methodNames.forEach(function (name) { M.push(P[name]); method[name] = P[name]; });
var CV = P.createTitaniumDataCaptureView;
var GB = [binding.getBinding, binding.getBinding];
var INH = [module.constructor[inheritKey]];
var V = module.TitaniumDataCaptureView;
INH.push(V[inheritKey]);
var BN = ['com.velmora.ti.datacapture.core.VelmoraTitaniumDataCaptureCoreModule',
          'com.velmora.ti.datacapture.core.ui.TitaniumDataCaptureViewProxy',
          'com.velmora.ti.datacapture.core', 'toString', '__proto__',
          'constructor', 'hasOwnProperty',
          'com.velmora.ti.datacapture.core.VelmoraTitaniumDataCaptureCoreModule\0x',
          '', 'b'.repeat(1 << 16)];
function __thrower() { throw __S(); }
var __trap = {get: __thrower, set: __thrower, has: __thrower, ownKeys: __thrower,
  getPrototypeOf: __thrower, setPrototypeOf: __thrower, defineProperty: __thrower,
  deleteProperty: __thrower, getOwnPropertyDescriptor: __thrower, apply: __thrower,
  construct: __thrower, isExtensible: __thrower, preventExtensions: __thrower};
var __rev1 = Proxy.revocable({}, {}); __rev1.revoke();
var __rev2 = Proxy.revocable(function () {}, {}); __rev2.revoke();
var __deep = []; for (var __i = 0, __d = __deep; __i < 1000; __i++) { __d = __d[0] = []; }
var __cyc = []; __cyc[0] = __cyc;
var __cycO = {}; __cycO.self = __cycO;
var __named = function named() {}; __dp(__named, 'name', {get: __thrower});
var __symNamed = function () {}; __dp(__symNamed, 'name', {value: Symbol('n')});
var __objNamed = function () {}; __dp(__objNamed, 'name', {value: {toString: __thrower}});
var W = [module, module, module, module];
var S = [function () {}, function () {}];
// Callbacks that do something of their own.
var F = [
  __named, __symNamed, __objNamed, __thrower,
  function () { return __R(method.selectZoomLevel, module, [2]); },
  function () { return __R(GB[1], binding, [BN[0]]); },
  function () { return new Proxy({}, __trap); },
  function () { return __deep; },
  function () { return Symbol(); },
  function () { return 5n; },
  function () { return __R(method.getViewPointForFramePoint, module, ['{}', function () { throw __S(); }]); }
];
var H = [
  undefined, null, true, false, 0, -0, 1.5, NaN, Infinity, -Infinity,
  2 ** 53, 1e308, '', '0', '1.5', ' ', '{"x":1}', 'x'.repeat(1 << 20), '\uD800', 'a\uDC00b',
  '\0', '\u{1F600}', '\xff', Symbol('s'), Symbol.iterator, 10n, -1n, 0n, {}, [],
  [1, 'a', null], function () { return 1; }, () => 2, async function () {}, class K {},
  new Proxy({}, __trap), new Proxy(function () {}, __trap), __rev1.proxy, __rev2.proxy,
  {toString: __thrower, valueOf: __thrower},
  {[Symbol.toPrimitive]: __thrower}, {toString() { return {}; }, valueOf() { return {}; }},
  {valueOf() { return Symbol(); }, toString() { return Symbol(); }}, Object.create(null),
  Object.freeze({a: 1}), module, Object.create(module), new Date(NaN), /re/g, new Error('e'),
  new Uint8Array(4), new ArrayBuffer(8), new Map([[1, 2]]), __deep, __cyc, __cycO,
  ...F, 'app-thrown:text', {length: 2 ** 32 - 1}, new Array(2 ** 32 - 1),
  __thrower.bind(null), new Proxy(module, {}), new Proxy(__thrower, {}), 4294967295, -1,
  Object.freeze(Object.create(module)), new Proxy(module, __trap), P, V, module.constructor,
  function () { return 'x'.repeat(1 << 20); }, function () { return __cyc; },
  function () { return new (V)(); }, function () { __dp(Object.prototype, '0', {get: __thrower, configurable: true}); return [1]; }
];
var __targets = [Object.prototype, Array.prototype, Function.prototype, Error.prototype,
  String.prototype, P, binding, globalThis, Symbol.prototype, BigInt.prototype, module];
var __keys = [BN[0], BN[1], 'VelmoraTitaniumDataCaptureCore', 'TitaniumDataCaptureView',
  '__constructor__', 'inherit', '0', '1', 'javaClass', 'nativeStack', 'message',
  'toString', 'valueOf', Symbol.toPrimitive, 'length', 'getBinding', 'bootstrap',
  'apiName', 'invocationAPIs', '__propertiesDefined__', 'name', 'constructor', 'call',
  'apply', 'prototype', 'dataCaptureVersion', 'then', 'stack', 'undefined',
  BN[2], 'createTitaniumDataCaptureView', 'emitFeedback'];
function __plant(t, k, how, v) {
  __dp(t, k, how === 0 ? {get: __thrower, set: __thrower, configurable: true}
           : how === 1 ? {get: function () { return v; }, set: function () {}, configurable: true}
           : {value: v, writable: true, configurable: true});
}
)JS";

// The pools' sizes, in the order of Pools' fields.
constexpr char kPoolSizes[] =
    "[M.length, W.length, S.length, GB.length, INH.length, BN.length, __targets.length,"
    " __keys.length, H.length, F.length]";

// The script that defines __methodNames, and what each method's result must
// be, by its index in M: both from the member table.
std::string methodNamesScript() {
  std::string names;
  for (const Member& member : kMembers) {
    // The accessor is skipped here exactly as in methodResultKinds, so that position n means the
    // same method in __methodNames, in M and in the string of result kinds. A filter changed in
    // one place alone would judge methods by their neighbours' kinds.
    if (member.isAccessor) continue;
    names += std::string(names.empty() ? "" : ", ") + "'" + member.name + "'";
  }
  // The names go between single quotes without escaping, giving text such as var __methodNames =
  // ['a', 'b'];, so a name in the member table must hold no quote or backslash.
  return "var __methodNames = [" + names + "];";
}

// Packs the expected results into one letter per method, in M's order: a method that gives
// undefined followed by one that gives a string makes "vs". judgeResult reads the same letters.
std::string methodResultKinds() {
  std::string kinds;
  for (const Member& member : kMembers) {
    if (member.isAccessor) continue;
    // A Gives value without a case here would add no letter and shift those of all later methods,
    // so a new value needs a letter here and a matching case in judgeResult.
    switch (member.gives) {
      case Gives::kUndefined: kinds += 'v'; break;
      case Gives::kString: kinds += 's'; break;
      case Gives::kBoolean: kinds += 'b'; break;
      case Gives::kNumber: kinds += 'd'; break;
    }
  }
  return kinds;
}

// A cursor over the fuzz input. It borrows the bytes, which must outlive it, and does not read
// past their end.
class Reader {
 public:
  Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool done() const { return at_ >= size_; }
  // After the end it yields zeros for ever, so a statement begun on the last byte can still be
  // completed, and the same input decodes to the same program.
  unsigned byte() { return at_ < size_ ? data_[at_++] : 0u; }
  // Maps one byte onto 0 to n - 1: a byte of 200 with n = 7 gives 4. n must be at least 1, as the
  // remainder by zero is undefined, and a pool of more than 256 entries would have some that
  // cannot be picked.
  int pick(int n) { return static_cast<int>(byte() % static_cast<unsigned>(n)); }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

std::string str(int n) { return std::to_string(n); }

// Writes statements as text and runs nothing itself. It holds references to the reader and the
// pool sizes, so both must outlive it, and the sizes must be set, since each one is a divisor in
// pick.
class Generator {
 public:
  Generator(Reader& in, const Pools& pools)
      : in_(in), pools_(pools), resultKinds_(methodResultKinds()) {}

  // A byte of 5, for example, gives H[5], which the prelude fills with negative zero.
  std::string value() { return "H[" + str(in_.pick(pools_.values)) + "]"; }
  // The slots are the program's memory: the prelude puts the module in all four, and later
  // statements overwrite them with views and other results, which the next statements then use as
  // receivers.
  std::string slot() { return "W[" + str(in_.pick(pools_.slots)) + "]"; }

  // Of six outcomes, two give a slot as it is, two an object that inherits from a slot (one of
  // them frozen) and two an arbitrary value. Inheriting receivers matter because such an object
  // finds the members through its prototype chain without being the proxy object itself.
  std::string receiver() {
    switch (in_.pick(6)) {
      case 0:
      case 1:
        return slot();
      case 2:
        return "Object.create(" + slot() + ")";
      case 3:
        return "Object.freeze(Object.create(" + slot() + "))";
      default:
        return value();
    }
  }

  // Gives an array literal for Reflect.apply or Reflect.construct: "[]" for a count of 0, "[H[3],
  // H[0]]" for 2.
  std::string arguments(int count) {
    std::string out = "[";
    for (int i = 0; i < count; ++i) {
      if (i > 0) out += ", ";
      out += value();
    }
    return out + "]";
  }

  std::string key() { return "__keys[" + str(in_.pick(pools_.keys)) + "]"; }
  std::string target() { return "__targets[" + str(in_.pick(pools_.targets)) + "]"; }
  // These lie around the limits of an array index. 4294967294 is the largest one JavaScript
  // allows; -1 and 4294967296 are ordinary property names, and '0' names the same property as 0.
  std::string index() {
    static const char* const kIndices[] = {"0", "1", "2", "4294967294", "-1", "'0'", "4294967296"};
    return kIndices[in_.pick(7)];
  }

  // One statement: its result kind and its expression.
  void statement(int op, char* kind, std::string* expression) {
    *kind = 'x';
    // Each case builds an expression and, if its result can be foretold, sets the kind. With 'x'
    // left in place the value goes unjudged, but anything thrown is still judged. decode passes 0
    // to 11 here, so the default case serves 11.
    switch (op) {
      case 0:
      case 1:
      case 2:
      case 3: {
        // One index selects both the function in M and its letter in the result kinds, so the
        // result is judged by the method that was really called.
        const int member = in_.pick(pools_.methods);
        *kind = resultKinds_[member];
        // Between none and four arguments, so that calls with a wrong number of them are made as
        // well.
        const int count = in_.pick(5);
        *expression = "__R(M[" + str(member) + "], " + receiver() + ", " + arguments(count) + ")";
        return;
      }
      case 4: {  // a member with a callback that does something of its own
        // The receiver is a plain slot here and the second argument comes from F, whose functions
        // throw, call back into the module or return values that are hard to convert. Random
        // arguments would seldom put such a function in the callback's place.
        const int member = in_.pick(pools_.methods);
        *kind = resultKinds_[member];
        *expression = "__R(M[" + str(member) + "], " + slot() + ", [" + value() + ", F[" +
                      str(in_.pick(pools_.callbacks)) + "]])";
        return;
      }
      case 5:
        switch (in_.pick(6)) {
          case 0:
            // Only the module object is sure to carry the accessor: a slot
            // may hold a view or any object, whose property is the app's.
            if (in_.pick(2)) {
              *kind = 's';
              *expression = std::string(in_.pick(2) ? "module" : "Object.create(module)") +
                            ".dataCaptureVersion";
            } else {
              *expression = (in_.pick(2) ? slot() : "Object.create(" + slot() + ")") +
                            ".dataCaptureVersion";
            }
            return;
          // Reflect.get looks the property up on the slot but runs a getter with the receiver as
          // its this, so the object that has the accessor and the one it works on can differ.
          case 1:
            *expression = "Reflect.get(" + slot() + ", 'dataCaptureVersion', " + receiver() + ")";
            return;
          case 2:
            *expression = "(" + slot() + ".dataCaptureVersion = " + value() + ")";
            return;
          case 3:
            *expression = "Object.getOwnPropertyDescriptor(" + slot() + ", 'dataCaptureVersion')";
            return;
          case 4:
            *expression = "JSON.stringify(" + slot() + ")";
            return;
          default:
            *expression = "delete " + slot() + ".dataCaptureVersion";
            return;
        }
      case 6: {
        *kind = 'g';
        // Up to three arguments, and about two in three of them are binding names from BN; the
        // others are arbitrary values that getBinding has to convert or refuse. GB[0] stays the
        // function taken in the prelude, while a rebind replaces GB[1], so calls through a
        // getBinding from before a dispose are made too.
        std::string args = "[";
        const int count = in_.pick(4);
        for (int i = 0; i < count; ++i) {
          if (i > 0) args += ", ";
          args += in_.pick(3) ? "BN[" + str(in_.pick(pools_.bindingNames)) + "]" : value();
        }
        *expression = "__R(GB[" + str(in_.pick(pools_.getBindings)) + "], " +
                      (in_.pick(2) ? std::string("binding") : receiver()) + ", " + args + "])";
        return;
      }
      case 7: {
        // The slot that receives the new object is chosen first. When the construction throws, the
        // assignment does not take place and the slot keeps its former value.
        const std::string into = slot();
        const std::string args = arguments(in_.pick(3));
        switch (in_.pick(6)) {
          case 0:
            *kind = 'c';
            *expression = "(" + into + " = __C(V, " + args + "))";
            return;
          case 1:
            *kind = 'c';
            *expression = "(" + into + " = __R(CV, " + receiver() + ", " + args + "))";
            return;
          // Calls the class without new. The refusal, "... is a constructor: call it with 'new'",
          // is one of the texts isThrownText accepts.
          case 2:
            *expression = "__R(V, " + receiver() + ", " + args + ")";
            return;
          case 3: {
            // The third argument of Reflect.construct becomes new.target, which decides the new
            // object's prototype. The list goes from the class itself through subclasses and a
            // Proxy of it to functions that have nothing to do with it, one of them bound and so
            // without a prototype property.
            static const char* const kNewTargets[] = {
                "V", "S[0]", "S[1]", "function () {}", "class {}", "__thrower.bind(null)",
                "new Proxy(V, {})", "module.constructor"};
            *kind = 'c';
            *expression = "(" + into + " = __C(V, " + args + ", " + kNewTargets[in_.pick(8)] + "))";
            return;
          }
          case 4:
            *kind = 'c';
            *expression = "(" + into + " = __C(S[" + str(in_.pick(pools_.subclasses)) + "], " + args + "))";
            return;
          default:
            *expression = "module.TitaniumDataCaptureView";
            return;
        }
      }
      case 8:
        // Half of these statements write an element of a slot and the other half read one, so a
        // value stored on a view can come back in a later statement.
        if (in_.pick(2)) {
          *expression = "(" + slot() + "[" + index() + "] = " + value() + ")";
        } else {
          *expression = slot() + "[" + index() + "]";
        }
        return;
      // Stores what inherit returns in the subclass pool, so that later constructions through S
      // use it. Until then S holds two empty functions.
      case 9:
        *expression = "(S[" + str(in_.pick(pools_.subclasses)) + "] = __R(INH[" + str(in_.pick(pools_.inherits)) +
                      "], " + receiver() + ", " + arguments(in_.pick(3)) + "))";
        return;
      // Plants a property on a shared prototype, on the global object, on the binding or on the
      // module: 0 gives an accessor that throws, 1 a getter that returns the value, 2 a plain
      // value. Planted properties are configurable, so a later delete can take them away unless
      // the target has been frozen.
      case 10:
        *expression = "__plant(" + target() + ", " + key() + ", " + str(in_.pick(3)) + ", " +
                      value() + ")";
        return;
      default:
        // These change the surroundings of later statements: they delete what was planted, swap
        // prototypes, freeze or seal off objects.
        switch (in_.pick(6)) {
          case 0:
            *expression = "delete " + target() + "[" + key() + "]";
            return;
          case 1:
            *expression = "Object.setPrototypeOf(" + slot() + ", " + value() + ")";
            return;
          case 2:
            *expression = "Object.freeze(" + slot() + ")";
            return;
          case 3:
            *expression = "Object.preventExtensions(" + slot() + ")";
            return;
          case 4:
            *expression = "Object.freeze(" + target() + ")";
            return;
          // Fetches the module class through the current getBinding and puts it in a slot, so that
          // slots filled with other values can become useful again.
          default:
            *expression = "(" + slot() + " = __R(GB[1], binding, [BN[0]]).VelmoraTitaniumDataCaptureCore)";
            return;
        }
    }
  }

 private:
  Reader& in_;
  const Pools& pools_;
  // Indexed with the same numbers as M, so pools_.methods must not exceed its length. Both come
  // from the member table.
  const std::string resultKinds_;
};

constexpr char kJavaAlphabet[] = "aniroxwhuzecCqkpg";

std::string javaLetters(Reader& in, int count) {
  std::string letters;
  for (int i = 0; i < count; ++i) {
    // sizeof counts the terminating NUL as well; without the - 1 a letter could be NUL and end the
    // text early once it is passed on as a C string.
    letters += kJavaAlphabet[in.pick(sizeof kJavaAlphabet - 1)];
  }
  return letters;
}

// --- running ------------------------------------------------------------------

bool startsWith(const std::string& text, const char* prefix) {
  // A text shorter than the prefix compares unequal, so no length check is needed here.
  return text.compare(0, std::strlen(prefix), prefix) == 0;
}

bool endsWith(const std::string& text, const char* suffix) {
  const size_t n = std::strlen(suffix);
  // The size is tested first: for a shorter text the subtraction would wrap round and compare
  // would throw std::out_of_range.
  return text.size() >= n && text.compare(text.size() - n, n, suffix) == 0;
}

bool isWord(const std::string& text) {
  if (text.empty()) return false;
  for (char c : text) {
    // The cast is needed because isalnum is undefined for negative values, which a plain char may
    // hold for bytes of 0x80 and above.
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return false;
  }
  return true;
}

// A Java binary class name: dotted identifiers, '$' for nested classes.
bool isJavaClassName(const std::string& name) {
  // At least one dot is demanded, so an ordinary word does not pass for a class name. The flag
  // start is true at the beginning of each part: "a..b" fails at the second dot, "a.1b" at the
  // digit, and "a." at the final return. In "a.B$1" the digit passes, since the dollar sign before
  // it counts as a letter.
  if (name.find('.') == std::string::npos) return false;
  bool start = true;
  for (char c : name) {
    if (c == '.') {
      if (start) return false;
      start = true;
      continue;
    }
    const bool letter = std::isalpha(static_cast<unsigned char>(c)) || c == '_' || c == '$';
    if (!(letter || (!start && std::isdigit(static_cast<unsigned char>(c))))) return false;
    start = false;
  }
  return !start;
}

// The texts the bridge, getBinding and the runtime's constructor throw.
bool isThrownText(const std::string& text) {
  // The prelude has a string with this prefix among its values, so a program may throw it and see
  // it again.
  if (startsWith(text, "app-thrown:")) return true;  // the program's own
  static const char* const kExact[] = {
      "Unable to get current JNI environment.",
      "Invalid value, expected type Number.",
      "Invalid argument at index 0, expected type Number and failed to coerce.",
      "com.velmora.ti.datacapture.core TiModule_getBinding() requires 1 argument: binding",
      ("com.velmora.ti.datacapture.core TiModule_getBinding requires 1 argument: binding. "
       "Received argument that could not be converted to a String"),
      "inherit() requires 1 argument: the subclass constructor function",
      "inherit(): the proxy class has no template",
      "inherit(): the subclass template could not be made",
  };
  for (const char* exact : kExact) {
    if (text == exact) return true;
  }
  // The method's name follows the quote, so just the beginning can be compared.
  if (startsWith(text, "Couldn't find proxy method '")) return true;
  // Takes texts of the form "member: complaint", cut at the first colon and space.
  // "selectZoomLevel: Invalid argument at index 1, expected type Function." passes because a
  // single word stands before the colon and the rest has a known beginning and end.
  const size_t colon = text.find(": ");
  if (colon != std::string::npos && isWord(text.substr(0, colon))) {
    const std::string rest = text.substr(colon + 2);
    if (startsWith(rest, "Invalid number of arguments. Expected ")) return true;
    if (startsWith(rest, "Invalid argument at index ") &&
        endsWith(rest, ", expected type Function.")) {
      return true;
    }
  }
  // For "TitaniumDataCaptureView is a constructor: call it with 'new'" the test above fails, as
  // several words precede the colon. Here the first space splits off the class name, and the
  // remainder, with its leading space, must match in full.
  const size_t space = text.find(' ');
  if (space != std::string::npos && isWord(text.substr(0, space)) &&
      text.substr(space) == " is a constructor: call it with 'new'") {
    return true;
  }
  return false;
}

// The RangeErrors a program may meet: V8's for a stack overflow and for a
// string or array too long, and the runtime's conversion limits.
bool isRangeErrorAllowed(const std::string& message) {
  static const char* const kParts[] = {
      "Maximum call stack size exceeded",
      "Invalid string length",
      "Invalid array length",
      "Value nested too deeply to convert between JavaScript and Java",
      "Array too long for Java",
  };
  for (const char* part : kParts) {
    // The known text may stand anywhere in the message, so wording around it does not matter.
    if (message.find(part) != std::string::npos) return true;
  }
  return false;
}

// What the native callbacks need to know about the current run. It lives on run's stack and
// reaches them through a v8::External. It must be declared after the runtime: the handles are then
// released before the isolate they belong to is destroyed.
struct RunState {
  host::Runtime* runtime = nullptr;
  std::vector<std::string>* violations = nullptr;
  // The private key that marks the sentinels. Script cannot see private properties, so a program
  // can neither forge the mark nor remove it.
  v8::Global<v8::Private> sentinelMark;
  // The three prototypes are taken before any of the program's statements run, and errors are
  // later told apart by identity with them. Changing a global constructor therefore does not
  // change how errors are judged.
  v8::Global<v8::Object> typeErrorPrototype;
  v8::Global<v8::Object> rangeErrorPrototype;
  v8::Global<v8::Object> errorPrototype;
  int statement = -1;
};

std::string utf8(v8::Isolate* isolate, v8::Local<v8::Value> value) {
  // Converting an object can run its toString, and converting a symbol throws. The TryCatch keeps
  // such an exception from spreading, and the caller gets the placeholder text instead.
  v8::TryCatch tryCatch(isolate);
  v8::String::Utf8Value text(isolate, value);
  // The explicit length keeps any NUL inside the text, which a plain C string would lose.
  return *text != nullptr ? std::string(*text, static_cast<size_t>(text.length()))
                          : std::string("<unprintable>");
}

// The own data property `name` of `object`, read without running any of the
// program's JavaScript; empty when there is none.
v8::Local<v8::Value> ownData(v8::Local<v8::Context> context, v8::Local<v8::Object> object,
                             const char* name) {
  v8::Isolate* isolate = context->GetIsolate();
  v8::TryCatch tryCatch(isolate);
  // Asking a Proxy for a descriptor would run its trap, which is the program's code.
  if (object->IsProxy()) return v8::Local<v8::Value>();
  v8::Local<v8::String> key = v8::String::NewFromUtf8(isolate, name).ToLocalChecked();
  v8::Local<v8::String> valueKey = v8::String::NewFromUtf8(isolate, "value").ToLocalChecked();
  v8::Local<v8::Value> descriptor;
  v8::Local<v8::Value> value;
  // An accessor's descriptor has no own "value", so a getter is never called and the result is
  // empty. Checking for an own property matters because a plain Get would also find a "value" on
  // Object.prototype.
  if (!object->GetOwnPropertyDescriptor(context, key).ToLocal(&descriptor) ||
      !descriptor->IsObject() ||
      !descriptor.As<v8::Object>()->HasOwnProperty(context, valueKey).FromMaybe(false) ||
      !descriptor.As<v8::Object>()->Get(context, valueKey).ToLocal(&value)) {
    return v8::Local<v8::Value>();
  }
  return value;
}

// Text for the report. It stays away from whatever could run the program's code: objects are not
// converted to strings, Proxies are merely named, and a message is read through ownData. Strings
// are cut at 300 bytes, as the prelude has some of a million characters and more.
std::string describe(v8::Local<v8::Context> context, v8::Local<v8::Value> value) {
  v8::Isolate* isolate = context->GetIsolate();
  if (value->IsString()) {
    std::string text = utf8(isolate, value);
    if (text.size() > 300) text = text.substr(0, 300) + "...";
    return "string \"" + text + "\"";
  }
  // This comes before the general case for primitives because a symbol cannot be converted to a
  // string.
  if (value->IsSymbol()) return "a symbol";
  if (!value->IsObject()) return "primitive " + utf8(isolate, value);
  v8::Local<v8::Object> object = value.As<v8::Object>();
  if (object->IsProxy()) return "a Proxy";
  std::string out = "object " + utf8(isolate, object->GetConstructorName());
  v8::Local<v8::Value> message = ownData(context, object, "message");
  if (!message.IsEmpty() && message->IsString()) {
    std::string text = utf8(isolate, message);
    if (text.size() > 300) text = text.substr(0, 300) + "...";
    out += " with message \"" + text + "\"";
  }
  return out;
}

// Why `thrown` is not allowed; empty when it is.
std::string judgeThrown(RunState& state, v8::Local<v8::Context> context,
                        v8::Local<v8::Value> thrown) {
  v8::Isolate* isolate = context->GetIsolate();
  // The bridge throws its own complaints as plain strings, not as Error objects, so a string has
  // to match one of the known texts.
  if (thrown->IsString()) {
    return isThrownText(utf8(isolate, thrown)) ? "" : "threw an unexpected string";
  }
  if (!thrown->IsObject()) return "threw a primitive that nobody threw";
  v8::Local<v8::Object> object = thrown.As<v8::Object>();
  // Tested before anything else about the object: a marked object came from the program's
  // throwers, and passing it on unchanged is the right outcome.
  if (object->HasPrivate(context, state.sentinelMark.Get(isolate)).FromMaybe(false)) {
    return "";  // the program's own value, let through unchanged
  }
  if (object->IsProxy() || !object->IsNativeError()) return "threw an object that nobody threw";
  v8::Local<v8::Value> message = ownData(context, object, "message");
  // A message that is missing, is an accessor or is not a string counts as empty, and an empty
  // text then fails the class name test below.
  const std::string text =
      !message.IsEmpty() && message->IsString() ? utf8(isolate, message) : std::string();
  v8::Local<v8::Value> prototype = object->GetPrototype();
  if (prototype == state.errorPrototype.Get(isolate)) {
    // A translated Java exception: the exception's toString(), which starts
    // with its class name, or the runtime's text when toString() failed.
    if (text == "Java exception") return "";
    // "java.lang.IllegalStateException: closed" is cut to the part before the colon. Without a
    // colon find returns npos and substr keeps the whole text, which is right for an exception
    // whose toString() is the class name alone.
    return isJavaClassName(text.substr(0, text.find(": ")))
               ? ""
               : "threw an Error that is no translated Java exception";
  }
  // Neither the library nor the runtime throws a TypeError: every one is
  // V8's own, from the program's operations or from a conversion the bridge
  // let through unchanged. The runtime's RangeErrors are its conversion
  // limits, so a RangeError must carry one of the known texts.
  if (prototype == state.typeErrorPrototype.Get(isolate)) return "";
  if (prototype == state.rangeErrorPrototype.Get(isolate) && isRangeErrorAllowed(text)) {
    return "";
  }
  return "threw an Error that is neither V8's nor a Java exception";
}

// The reverse of methodResultKinds, with 'g' for getBinding, 'c' for constructions and 'x' for no
// expectation. 'v' accepts undefined alone, while strings and booleans may also be null or
// undefined.
std::string judgeResult(char kind, v8::Local<v8::Value> result) {
  const bool nullish = result->IsNull() || result->IsUndefined();
  switch (kind) {
    case 'v':
      return result->IsUndefined() ? "" : "a void member returned a value";
    case 's':
      return result->IsString() || nullish ? "" : "a string member returned a non-string";
    case 'b':
      return result->IsBoolean() || nullish ? "" : "isTorchAvailable returned a non-boolean";
    // Unlike strings and booleans, a number may be replaced by undefined but not by null.
    case 'd':
      return result->IsNumber() || result->IsUndefined() ? "" : "selectZoomLevel returned a non-number";
    // Functions count as objects here. An unknown name gives undefined, which is allowed.
    case 'g':
      return result->IsObject() || result->IsUndefined() ? "" : "getBinding returned a primitive";
    case 'c':
      return result->IsObject() ? "" : "a construction returned a primitive";
    default:
      return "";
  }
}

RunState& stateOf(const v8::FunctionCallbackInfo<v8::Value>& info) {
  return *static_cast<RunState*>(info.Data().As<v8::External>()->Value());
}

// __native.check(index, kind, threw, value)
void check(const v8::FunctionCallbackInfo<v8::Value>& info) {
  RunState& state = stateOf(info);
  v8::Isolate* isolate = info.GetIsolate();
  v8::HandleScope scope(isolate);
  v8::Local<v8::Context> context = isolate->GetCurrentContext();
  const std::string kind = utf8(isolate, info[1]);
  const bool threw = info[2]->IsTrue();
  // Called from __run after every statement. The kind applies to returned values; a thrown value
  // is judged in the same way whatever the kind. An empty kind is treated as 'x', so that kind[0]
  // is not taken from an empty string.
  const std::string why = threw ? judgeThrown(state, context, info[3])
                                : judgeResult(kind.empty() ? 'x' : kind[0], info[3]);
  if (!why.empty()) {
    state.violations->push_back("statement " + utf8(isolate, info[0]) + " " + why +
                                ": " + describe(context, info[3]));
  }
}

// __native.sentinel(): an object only the program's own code throws.
void sentinel(const v8::FunctionCallbackInfo<v8::Value>& info) {
  RunState& state = stateOf(info);
  v8::Isolate* isolate = info.GetIsolate();
  v8::Local<v8::Context> context = isolate->GetCurrentContext();
  v8::Local<v8::Object> object = v8::Object::New(isolate);
  // The mark is set before script gets hold of the object, so judgeThrown will know it again
  // wherever it is thrown.
  static_cast<void>(object->SetPrivate(context, state.sentinelMark.Get(isolate),
                                       v8::True(isolate)));
  info.GetReturnValue().Set(object);
}

void setGlobal(v8::Local<v8::Context> context, const char* name, v8::Local<v8::Value> value) {
  v8::Isolate* isolate = context->GetIsolate();
  static_cast<void>(context->Global()->Set(
      context, v8::String::NewFromUtf8(isolate, name).ToLocalChecked(), value));
}

v8::Local<v8::Object> prototypeOf(v8::Local<v8::Context> context, const char* constructor) {
  v8::Isolate* isolate = context->GetIsolate();
  // ToLocalChecked aborts the process on failure, which is acceptable because this runs on a fresh
  // context, where the built-in constructors are still in place.
  v8::Local<v8::Value> function =
      context->Global()
          ->Get(context, v8::String::NewFromUtf8(isolate, constructor).ToLocalChecked())
          .ToLocalChecked();
  return function.As<v8::Object>()
      ->Get(context, v8::String::NewFromUtf8(isolate, "prototype").ToLocalChecked())
      .ToLocalChecked()
      .As<v8::Object>();
}

// Static calls on the Java doubles.
void callJava(JNIEnv* env, const char* className, const char* method, const char* signature,
              const jvalue* args) {
  // A class that is not found is passed over quietly after its pending exception is cleared.
  jclass cls = JNIUtil::findClass(className);
  if (cls == nullptr) {
    env->ExceptionClear();
    return;
  }
  jmethodID id = env->GetStaticMethodID(cls, method, signature);
  if (id != nullptr) env->CallStaticVoidMethodA(cls, id, args);
  // Also covers a method that was not found, since GetStaticMethodID then leaves an exception
  // pending. Clearing it here keeps run from blaming the program's step for it.
  if (env->ExceptionCheck()) {
    env->ExceptionDescribe();
    env->ExceptionClear();
  }
}

void setJavaLetters(JNIEnv* env, const std::string& letters) {
  jvalue arg;
  arg.l = env->NewStringUTF(letters.c_str());
  callJava(env, kModuleJavaClass, "setScript", "(Ljava/lang/String;)V", &arg);
  // Native code that does not return to Java has no frame to free its local references, and run
  // reports local references left over, so this one is deleted by hand.
  env->DeleteLocalRef(arg.l);
}

bool isModuleLogText(const LogLine& line) {
  // The caller lets two tags through, so any line that is not the module's is the bootstrap's and
  // is judged by the text after this block.
  if (line.tag == kModuleTag) {
    static const char* const kPrefixes[] = {
        "Couldn't find proxy method '", "Couldn't obtain argument holder",
        "Invalid value, expected type Number.",
        "Invalid argument at index 0, expected type Number and failed to coerce."};
    for (const char* prefix : kPrefixes) {
      if (startsWith(line.text, prefix)) return true;
    }
    return false;
  }
  // The log cuts long lines, as Android's does: a long name loses the end.
  return startsWith(line.text, "Couldn't find binding: ");
}

}  // namespace

// Writes one line per step in the form parse reads back, so a reported program can be run again.
// The wording in angle brackets and the prefixes must change in both places together, and a script
// step must not contain a line break.
std::string Program::describe() const {
  std::string out = "java letters: " + javaLetters + "\n";
  for (const Step& step : steps) {
    switch (step.kind) {
      case Step::kScript:
        out += step.text + "\n";
        break;
      case Step::kRebind:
        out += "<dispose the bindings and bind the module id again>\n";
        break;
      case Step::kPump:
        out += "<run the queued callbacks>\n";
        break;
      case Step::kCollect:
        out += "<full garbage collection>\n";
        break;
      case Step::kJavaScript:
        out += "<java letters: " + step.text + ">\n";
        break;
      case Step::kViewFailing:
        out += "<view constructor fails: " + step.text + ">\n";
        break;
    }
  }
  return out;
}

Program Program::parse(const std::string& text) {
  Program program;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    // The last line may lack its line break. end then becomes the text's size and at goes one past
    // it, which ends the loop.
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(at, end - at);
    at = end + 1;
    Step step;
    if (startsWith(line, "java letters: ")) {
      // 14 is the length of "java letters: ". This line sets the letters for the start of the
      // program and makes no step.
      program.javaLetters = line.substr(14);
      continue;
    } else if (line.empty()) {
      continue;
    } else if (startsWith(line, "<dispose")) {
      step.kind = Step::kRebind;
    } else if (startsWith(line, "<run the queued")) {
      step.kind = Step::kPump;
    } else if (startsWith(line, "<full garbage")) {
      step.kind = Step::kCollect;
    } else if (startsWith(line, "<java letters: ")) {
      step.kind = Step::kJavaScript;
      // Drops the 15 characters of the prefix and the closing bracket: "<java letters: ab>" has 18
      // characters, and 18 - 16 leaves the 2 of "ab".
      step.text = line.substr(15, line.size() - 16);
    } else if (startsWith(line, "<view constructor fails: ")) {
      step.kind = Step::kViewFailing;
      // The flag is the single character after a prefix of 25, "1" or "0" as describe wrote it.
      step.text = line.substr(25, 1);
    } else {
      // Any other line is taken as JavaScript, so statements written by hand work as well. The
      // kind stays as a new Step has it, which decode relies on too.
      step.text = line;
    }
    program.steps.push_back(std::move(step));
  }
  return program;
}

bool Harness::readPoolSizes(host::Runtime* runtime) {
  v8::Isolate* isolate = runtime->isolate();
  v8::HandleScope scope(isolate);
  v8::Local<v8::Context> context = runtime->context();
  v8::TryCatch tryCatch(isolate);
  v8::Local<v8::Value> sizes;
  if (!runtime->run(kPoolSizes, "<fuzz pools>").ToLocal(&sizes) || !sizes->IsArray()) {
    return false;
  }
  // The order must be that of the array in kPoolSizes, as values are matched by position alone.
  // The length check below notices an entry added on one side but not two that were swapped.
  int* const fields[] = {&pools_.methods,      &pools_.slots,   &pools_.subclasses,
                         &pools_.getBindings,  &pools_.inherits, &pools_.bindingNames,
                         &pools_.targets,      &pools_.keys,    &pools_.values,
                         &pools_.callbacks};
  v8::Local<v8::Array> array = sizes.As<v8::Array>();
  if (array->Length() != sizeof fields / sizeof fields[0]) return false;
  for (uint32_t i = 0; i < array->Length(); ++i) {
    v8::Local<v8::Value> size;
    // An empty pool is refused because pick divides by the size.
    if (!array->Get(context, i).ToLocal(&size) || !size->IsInt32() ||
        size.As<v8::Int32>()->Value() < 1) {
      return false;
    }
    *fields[i] = size.As<v8::Int32>()->Value();
  }
  return true;
}

Program Harness::decode(const std::uint8_t* data, std::size_t size) {
  // A size of zero means the pools have not been read yet. The empty program makes one runtime run
  // the prelude; later calls find the sizes in place.
  if (pools_.values == 0) run(Program());  // runs the prelude, which sets pools_
  Reader in(data, size);
  Program program;
  // One byte picks the number of letters, 1 to 8: a byte of 10 gives 10 % 8 = 2, so three letters
  // follow.
  program.javaLetters = javaLetters(in, 1 + in.pick(8));
  Generator generate(in, pools_);
  int statements = 0;
  // The loop ends with the input or at 96 steps, which bounds the time one input can take. The end
  // is tested between steps, so the last step is always completed, with zeros if the bytes run
  // out.
  while (!in.done() && program.steps.size() < 96) {
    // Of the sixteen values, 12 to 14 become host actions and the others statements.
    const int op = in.pick(16);
    Step step;
    switch (op) {
      case 12:
        step.kind = Step::kJavaScript;
        step.text = javaLetters(in, 1 + in.pick(8));
        break;
      case 13:
        step.kind = Step::kRebind;
        break;
      case 14:
        switch (in.pick(3)) {
          case 0:
            step.kind = Step::kPump;
            break;
          case 1:
            step.kind = Step::kCollect;
            break;
          default:
            step.kind = Step::kViewFailing;
            step.text = in.pick(2) ? "1" : "0";
            break;
        }
        break;
      default: {
        char kind;
        std::string expression;
        // 15 is turned into 0, so method calls with free arguments get five of the sixteen values.
        generate.statement(op == 15 ? 0 : op, &kind, &expression);
        // Gives, for example, __run(0, 'x', () => W[1][0]);. The arrow function delays the
        // expression until it runs inside __run's try block. The number counts statements alone,
        // so it falls behind the step number once host actions occur.
        step.text = "__run(" + std::to_string(statements++) + ", '" + std::string(1, kind) +
                    "', () => " + expression + ");";
        break;
      }
    }
    program.steps.push_back(std::move(step));
  }
  return program;
}

std::vector<std::string> Harness::run(const Program& program) {
  std::vector<std::string> violations;
  // Capturing starts before the runtime exists and stops after it is destroyed, so lines logged
  // during start and teardown are judged as well.
  LogCapture log;
  {
    // The inner block destroys the runtime, and with it all that the program made, before the leak
    // checks further down count what remains.
    auto runtime = std::make_unique<host::Runtime>();
    v8::Isolate* isolate = runtime->isolate();
    JNIEnv* env = runtime->env();
    v8::HandleScope scope(isolate);
    v8::Local<v8::Context> context = runtime->context();

    RunState state;
    state.runtime = runtime.get();
    state.violations = &violations;
    state.sentinelMark.Reset(isolate, v8::Private::New(isolate));
    state.typeErrorPrototype.Reset(isolate, prototypeOf(context, "TypeError"));
    state.rangeErrorPrototype.Reset(isolate, prototypeOf(context, "RangeError"));
    state.errorPrototype.Reset(isolate, prototypeOf(context, "Error"));

    std::string error;
    v8::Local<v8::Value> module;
    v8::Local<v8::Object> exports;
    {
      v8::TryCatch tryCatch(isolate);
      // The order matters: the module must be registered before it can be required. Evaluation
      // stops at the first failure, whose text goes into the report.
      if (!runtime->bootstrapModule(&error) ||
          !runtime->requireModule(kModuleId).ToLocal(&module) ||
          !runtime->binding(kModuleId).ToLocal(&exports)) {
        violations.push_back("the module cannot be required: " + error + " " +
                             (tryCatch.HasCaught() ? utf8(isolate, tryCatch.Exception()) : ""));
        return violations;
      }
    }
    // These settings belong to the Java classes and not to the runtime, so they are put back here;
    // otherwise letters or a failing constructor set by one program could influence the next.
    callJava(env, kModuleJavaClass, "reset", "()V", nullptr);
    setJavaLetters(env, program.javaLetters);
    jvalue failing;
    failing.z = JNI_FALSE;
    callJava(env, kViewJavaClass, "setFailing", "(Z)V", &failing);

    v8::Local<v8::External> data = v8::External::New(isolate, &state);
    v8::Local<v8::Object> native = v8::Object::New(isolate);
    static_cast<void>(native->Set(context, v8::String::NewFromUtf8(isolate, "check").ToLocalChecked(),
                                  v8::Function::New(context, check, data).ToLocalChecked()));
    static_cast<void>(native->Set(context, v8::String::NewFromUtf8(isolate, "sentinel").ToLocalChecked(),
                                  v8::Function::New(context, sentinel, data).ToLocalChecked()));
    // These globals must be set before the prelude runs, as its top-level code reads them straight
    // away.
    setGlobal(context, "__native", native);
    setGlobal(context, "module", module);
    setGlobal(context, "binding", exports);
    setGlobal(context, "inheritKey", v8::Local<v8::String>::New(isolate, Proxy::inheritSymbol));

    auto runScript = [&](const std::string& source, const char* what) {
      v8::HandleScope statementScope(isolate);
      v8::TryCatch tryCatch(isolate);
      v8::Local<v8::Value> ignored;
      // __run catches what a statement throws, so an exception that arrives here comes from
      // outside its try block, from a syntax error for instance, and counts as a violation.
      if (!runtime->run(source, "<fuzz>").ToLocal(&ignored)) {
        violations.push_back(std::string(what) + " threw " +
                             describe(context, tryCatch.HasCaught() ? tryCatch.Exception()
                                                                    : v8::Undefined(isolate).As<v8::Value>()) +
                             "\n  in: " + source.substr(0, 400));
      }
    };
    // The names come first because the prelude fills M from them.
    runScript(methodNamesScript() + kPrelude, "the prelude");
    if (!readPoolSizes(runtime.get())) {
      violations.push_back("the prelude's pools cannot be read");
      return violations;
    }

    // Stops at the first violation, since later steps would run in a state that is already wrong
    // and add noise to the report.
    for (size_t i = 0; i < program.steps.size() && violations.empty(); ++i) {
      const Step& step = program.steps[i];
      state.statement = static_cast<int>(i);
      switch (step.kind) {
        case Step::kScript:
          runScript(step.text, "a statement");
          break;
        case Step::kRebind: {
          // Everything bound is disposed while the program still holds the old objects in its
          // slots and pools. Using them afterwards is part of the test.
          runtime->disposeBindings();
          v8::HandleScope stepScope(isolate);
          v8::TryCatch tryCatch(isolate);
          v8::Local<v8::Object> fresh;
          // The exports are own data properties: nothing the program planted
          // takes part in binding them.
          if (runtime->binding(kModuleId).ToLocal(&fresh)) {
            setGlobal(context, "binding", fresh);
            // Only GB[1] moves to the new binding; GB[0] keeps the one from the prelude. The
            // statement has its own try because a program may have replaced what it reads.
            runScript("try { GB[1] = binding.getBinding; } catch (e) {}", "the rebind");
          } else {
            violations.push_back("the module id cannot be bound again after a dispose: " +
                                 describe(context, tryCatch.Exception()));
          }
          break;
        }
        case Step::kPump: {
          // Exceptions from queued callbacks end here and are not judged; callbacks may throw
          // whatever they like.
          v8::TryCatch tryCatch(isolate);
          runtime->runPendingTasks();
          break;
        }
        case Step::kCollect:
          // Asks V8 for a full collection, so that objects the program has dropped are collected
          // in the midst of it and not just at teardown.
          isolate->LowMemoryNotification();
          break;
        case Step::kJavaScript:
          setJavaLetters(env, step.text);
          break;
        case Step::kViewFailing: {
          jvalue flag;
          flag.z = step.text == "1" ? JNI_TRUE : JNI_FALSE;
          callJava(env, kViewJavaClass, "setFailing", "(Z)V", &flag);
          break;
        }
      }
      // Checked after each step so that the report names the right one. The exception must be
      // cleared, because most JNI functions may not be called while one is pending.
      if (env->ExceptionCheck()) {
        env->ExceptionDescribe();
        env->ExceptionClear();
        violations.push_back("a Java exception was left pending after step " + std::to_string(i));
      }
    }
    {
      v8::TryCatch tryCatch(isolate);
      // Runs callbacks that the last steps left in the queue while the state and the context are
      // still there for them.
      runtime->runPendingTasks();
    }
    callJava(env, kModuleJavaClass, "reset", "()V", nullptr);
  }
  log.stop();

  // Compares with the count warmUp stored, so references that the process keeps for good are not
  // reported.
  for (const std::string& leak : testing::leftBehindByRuntime(globalReferenceBaseline_)) {
    violations.push_back(leak);
  }
  for (const std::string& leak : testing::localReferenceLeaks()) violations.push_back(leak);
  for (const LogLine& line : log.lines()) {
    if (line.tag != kModuleTag && line.tag != kBootstrapTag) continue;
    // Both conditions must hold: a line with a known text but another priority is a violation, and
    // so is an unknown text at priority 6.
    if (line.priority != 6 || !isModuleLogText(line)) {
      violations.push_back("unexpected log line " + std::to_string(line.priority) + "/" +
                           line.tag + ": " + line.text.substr(0, 300));
    }
  }
  return violations;
}

// Goes once through the main paths, from callbacks and a throwing callback to views, indexed
// values, a subclass and a rebind, so that whatever is created on first use and then kept exists
// before the baseline is taken. It must run before results of run can be relied on.
void Harness::warmUp() {
  Program program;
  program.javaLetters = "aiCq";
  const std::string statements[] = {
      "__run(0, 's', () => method.getViewPointForFramePoint.call(W[0], '{}', function () {}))",
      "__run(1, 's', () => method.getCurrentCameraState.call(W[0], '{}',"
      " function () { throw __S(); }))",
      "__run(2, 'c', () => (W[1] = new V()))",
      "__run(3, 'x', () => (W[1][0] = [1, 'a', {b: null}]))",
      "__run(4, 'x', () => W[1][0])",
      "__run(5, 'x', () => (S[0] = module.constructor[inheritKey](function Sub() {})))",
      "__run(6, 'c', () => (W[2] = new S[0]()))",
      "__run(7, 's', () => W[2].dataCaptureVersion)",
      "__run(8, 'x', () => (module.dataCaptureVersion = {a: [1]}))",
      "__run(9, 'd', () => module.selectZoomLevel(1))",
  };
  for (const std::string& statement : statements) {
    program.steps.push_back({Step::kScript, statement});
  }
  // The pump runs the callbacks queued so far, and the lookup after the rebind makes the view
  // class bind a second time.
  program.steps.push_back({Step::kPump, ""});
  program.steps.push_back({Step::kRebind, ""});
  program.steps.push_back(
      {Step::kScript, std::string("__run(10, 'g', () => binding.getBinding('") +
                          testing::kViewBindingName + "'))"});
  // The first run creates what stays, and the second repeats the program with that in place before
  // the count is read. Their violations are dropped, as there is no baseline yet to compare with.
  run(program);
  run(program);
  globalReferenceBaseline_ = host::Stats::globalReferences();
}

}  // namespace fuzz
}  // namespace titanium
