// JavaScript <-> Java value conversions, checked on the side that receives.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "Jni.h"
#include "RuntimeTest.h"
#include "titanium/TypeConverter.h"
#include "titanium/V8Util.h"

namespace titanium {
namespace testing {
namespace {

using Units = std::vector<uint16_t>;

// Strings are given as UTF-16 code units, not as text, because several cases hold lone surrogates
// or NULs that a C string literal could not carry reliably. The name labels the case when an
// expectation fails.
struct StringCase {
  const char* name;
  Units units;
};

// Appends whole copies of the pattern until `total` is reached, then cuts the surplus. For the
// seven-unit patterns and 102400 units that is 14629 copies (102403 units) cut by three. The
// pattern must not be empty unless `total` is 0, or the loop would not end.
Units Repeat(const Units& pattern, size_t total) {
  Units out;
  while (out.size() < total) out.insert(out.end(), pattern.begin(), pattern.end());
  out.resize(total);
  return out;
}

// Takes the units by value, so the caller's vector stays as it was. The index is not checked and
// must be below `units.size()`.
Units WithUnitAt(Units units, size_t index, uint16_t unit) {
  units[index] = unit;
  return units;
}

// The lengths and positions sit around multiples of 2048, where a conversion in pieces can go
// wrong. Index 2047 is the last unit of the first piece and 2048 the first of the second. 6145 is
// 3 * 2048 + 1, so index 6144 is alone in the fourth piece and is the only unit there or before it
// that does not fit Latin-1. The last case splits a surrogate pair, with its halves in different
// pieces.
std::vector<StringCase> StringCases() {
  return {
      {"empty", {}},
      {"ascii", {'h', 'e', 'l', 'l', 'o'}},
      {"latin1", {'c', 'a', 'f', 0xE9, ' ', 0xFF, 0x80}},
      {"embedded NUL", {'a', 0, 'b'}},
      {"only NUL", {0}},
      {"BMP", {0x20AC, ' ', 0x4E2D, 0xFFFF}},
      {"emoji", {0xD83D, 0xDE00, 'x'}},
      {"lone high surrogate", {'a', 0xD800}},
      {"lone low surrogate", {0xDC00, 'b'}},
      {"reversed pair", {0xDC00, 0xD800}},
      {"2048 latin1", Repeat({0xE9}, 2048)},
      {"2049 latin1", Repeat({0xE9}, 2049)},
      {"2049 ascii", Repeat({'a', 'b', 'c'}, 2049)},
      {"100 KB ascii", Repeat({'a', 'b', 'c', 'd', 'e', 'f', 'g'}, 100 * 1024)},
      {"100 KB mixed", Repeat({'a', 0xE9, 0xD83D, 0xDE00, 0x4E2D, 0xDC00, 0}, 100 * 1024)},
      // Longer strings cross 2048 units at a time.
      {"4096 latin1 with NUL", Repeat({'a', 0, 0xFF, 0x80}, 4096)},
      {"4097 ascii", Repeat({'x', 'y'}, 4097)},
      {"2049 BMP", Repeat({0x4E2D, 'a'}, 2049)},
      {"latin1, BMP at 2047", WithUnitAt(Repeat({0xE9, 'a'}, 5000), 2047, 0x100)},
      {"latin1, BMP at 2048", WithUnitAt(Repeat({0xE9, 'a'}, 5000), 2048, 0x100)},
      {"latin1, BMP last", WithUnitAt(Repeat({0xE9, 'a', 0}, 6145), 6144, 0x20AC)},
      {"pair across 2048", WithUnitAt(WithUnitAt(Repeat({'a'}, 4100), 2047, 0xD83D), 2048, 0xDE00)},
  };
}

// The form of Probes.units(): "len:hash" and, for short strings, the units.
std::string JavaDescription(const Units& units) {
  // The same recurrence as Java's String.hashCode, hash = 31 * hash + unit. The multiplication is
  // done unsigned because it has to wrap like Java's int, and signed overflow is undefined in C++.
  // For {'a', 0, 'b'} the hash goes 97, 3007, 93315, and the whole description is "3:93315 61 0
  // 62".
  int32_t hash = 0;
  for (uint16_t unit : units) hash = static_cast<int32_t>(31u * static_cast<uint32_t>(hash) + unit);
  std::string out = std::to_string(units.size()) + ":" + std::to_string(hash);
  if (units.size() <= 32) {
    // Large enough for one unit: a space, up to four hex digits and the terminating NUL take six
    // bytes.
    char hex[8];
    for (uint16_t unit : units) {
      std::snprintf(hex, sizeof hex, " %x", unit);
      out += hex;
    }
  }
  return out;
}

// Reads the units straight out of V8, so the result does not depend on the converter under test.
Units JsUnits(v8::Isolate* isolate, v8::Local<v8::Value> value) {
  // An empty handle or a non-string gives two marker units that equal none of the string cases. A
  // failed conversion therefore shows up as a mismatch in the caller's comparison instead of a
  // crash here.
  if (value.IsEmpty() || !value->IsString()) return {0xDEAD, 0xBEEF};
  v8::Local<v8::String> string = value.As<v8::String>();
  Units units(static_cast<size_t>(string->Length()));
  // The vector has room for exactly Length() units, so V8 must be told not to add a terminating
  // NUL.
  string->Write(isolate, units.data(), 0, string->Length(), v8::String::NO_NULL_TERMINATION);
  return units;
}

class ConversionTest : public RuntimeTest {
 protected:
  // The length is passed explicitly, so NULs inside the string are kept. The caller needs an open
  // HandleScope, since the returned handle lives in it.
  v8::Local<v8::String> JsString(const Units& units) {
    return v8::String::NewFromTwoByte(isolate(), units.data(), v8::NewStringType::kNormal,
                                      static_cast<int>(units.size()))
        .ToLocalChecked();
  }

  // Probes.sample(kind): a Java value of the kind named.
  LocalRef JavaSample(const char* kind) {
    LocalRef name = Own(env(), env()->NewStringUTF(kind));
    return CallStatic(env(), "com/velmora/ti/test/Probes", "sample",
                      "(Ljava/lang/String;)Ljava/lang/Object;", name.get());
  }

  // The units travel to Java as an int array, each widened without a sign (0xFFFF becomes 65535).
  // This way neither NewStringUTF's modified UTF-8 nor the converter under test has a part in
  // making the string.
  LocalRef JavaStringFromUnits(const Units& units) {
    LocalRef array = Own(env(), env()->NewIntArray(static_cast<jsize>(units.size())));
    std::vector<jint> ints(units.begin(), units.end());
    env()->SetIntArrayRegion(static_cast<jintArray>(array.get()), 0,
                             static_cast<jsize>(ints.size()), ints.data());
    return CallStatic(env(), "com/velmora/ti/test/Probes", "fromUnits", "([I)Ljava/lang/String;",
                      array.get());
  }

  // What Java received when `source` was converted with jsValueToJavaObject.
  std::string ToJava(const std::string& source) {
    // Opened before the script runs, because the handle that RunJS returns must stay valid through
    // the conversion.
    v8::HandleScope scope(isolate());
    v8::Local<v8::Value> value = RunJS(source);
    bool isNew = false;
    jobject converted = TypeConverter::jsValueToJavaObject(isolate(), env(), value, &isNew);
    // The converter reports through `isNew` whether the caller got a local reference to delete.
    // Null and undefined become a Java null, and then nothing is owned. The reference is released
    // only after Describe has read the object.
    EXPECT_EQ(isNew, converted != nullptr) << source;
    EXPECT_FALSE(env()->ExceptionCheck());
    std::string described = Describe(env(), converted);
    if (isNew) env()->DeleteLocalRef(converted);
    return described;
  }
};

// The two directions are tested apart. Java describes the string it received, while the way back
// starts from a string Java built out of the same units. A mistake made in one direction thus
// cannot be cancelled by its mirror image in the other.
TEST_F(ConversionTest, StringsCrossExactlyBothWays) {
  for (const StringCase& c : StringCases()) {
    SCOPED_TRACE(c.name);
    v8::HandleScope scope(isolate());
    v8::Local<v8::String> js = JsString(c.units);

    jstring java = TypeConverter::jsValueToJavaString(isolate(), env(), js);
    ASSERT_NE(java, nullptr);
    LocalRef seen = CallStatic(env(), "com/velmora/ti/test/Probes", "units",
                               "(Ljava/lang/String;)Ljava/lang/String;", java);
    EXPECT_EQ(Utf8(env(), seen.get()), JavaDescription(c.units));
    // Local references otherwise pile up until the native call returns, so each round of the loop
    // frees its own.
    env()->DeleteLocalRef(java);

    LocalRef made = JavaStringFromUnits(c.units);
    v8::Local<v8::Value> back =
        TypeConverter::javaStringToJsString(isolate(), env(), static_cast<jstring>(made.get()));
    EXPECT_EQ(JsUnits(isolate(), back), c.units);

    EXPECT_FALSE(env()->ExceptionCheck());
  }
}

// Scripts make strings of pieces (cons) and parts (sliced), which V8 lays
// flat when they are read.
TEST_F(ConversionTest, StringsScriptsBuildCrossExactly) {
  // The results have 9010, 9000, 7001 and 2049 units. In the last one the separator keeps the two
  // surrogates apart, at index 0 and 2048, so both are lone although together they would form a
  // pair.
  const char* const sources[] = {
      "'ab\\0'.repeat(3000) + '\\xff'.repeat(10)",
      "'\\xe9x'.repeat(5000).slice(1, 9001)",
      "'a'.repeat(4000) + '\\u20ac' + 'b'.repeat(3000)",
      "['\\ud83d', '\\ude00'].join('z'.repeat(2047))",
  };
  for (const char* source : sources) {
    SCOPED_TRACE(source);
    v8::HandleScope scope(isolate());
    v8::Local<v8::Value> js = RunJS(source);
    const Units units = JsUnits(isolate(), js);
    // Keeps each script in the range where strings cross in pieces. It also stops the test if the
    // script gave no string, since JsUnits then returns just two units.
    ASSERT_GT(units.size(), 2048u);

    jstring java = TypeConverter::jsValueToJavaString(isolate(), env(), js);
    ASSERT_NE(java, nullptr);
    LocalRef seen = CallStatic(env(), "com/velmora/ti/test/Probes", "units",
                               "(Ljava/lang/String;)Ljava/lang/String;", java);
    EXPECT_EQ(Utf8(env(), seen.get()), JavaDescription(units));
    // Here the way back reuses the Java string just made. The description compared before this has
    // already established what it contains.
    EXPECT_EQ(JsUnits(isolate(), TypeConverter::javaStringToJsString(isolate(), env(), java)),
              units);
    env()->DeleteLocalRef(java);
    EXPECT_FALSE(env()->ExceptionCheck());
  }
}

TEST_F(ConversionTest, NullJavaStringIsJsNull) {
  v8::HandleScope scope(isolate());
  EXPECT_TRUE(TypeConverter::javaStringToJsString(isolate(), env(), nullptr)->IsNull());
}

// The string conversion follows JavaScript's ToString, so undefined and null become the texts
// "undefined" and "null", where jsValueToJavaObject gives a Java null. Nested arrays flatten
// through join, as in "1,2,3", and a BigInt loses its n suffix.
TEST_F(ConversionTest, NonStringsConvertAsStringDoes) {
  struct Case {
    const char* source;
    const char* java;
  };
  const Case cases[] = {
      {"42", "String(42)"},
      {"-0.5", "String(-0.5)"},
      {"true", "String(true)"},
      {"undefined", "String(undefined)"},
      {"null", "String(null)"},
      {"({})", "String([object Object])"},
      {"[1, [2, 3]]", "String(1,2,3)"},
      {"10n", "String(10)"},
      {"({ toString() { return 'custom'; } })", "String(custom)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    v8::HandleScope scope(isolate());
    jstring java = TypeConverter::jsValueToJavaString(isolate(), env(), RunJS(c.source));
    EXPECT_EQ(Describe(env(), java), c.java);
    env()->DeleteLocalRef(java);
  }
}

// A value that has no string form gives a null jstring and leaves the JavaScript exception to the
// caller, with no Java exception pending. A symbol counts as a failure here, although calling
// String(symbol) in a script would return its description.
TEST_F(ConversionTest, FailedStringConversionLeavesTheJsException) {
  struct Case {
    const char* source;
    const char* thrown;
  };
  const Case cases[] = {
      {"Symbol('s')", "TypeError: Cannot convert a Symbol value to a string"},
      {"({ toString() { throw 'nope'; } })", "nope"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    v8::HandleScope scope(isolate());
    // The script runs before the TryCatch is opened, so whatever the TryCatch holds afterwards was
    // thrown by the conversion.
    v8::Local<v8::Value> value = RunJS(c.source);
    v8::TryCatch tryCatch(isolate());
    EXPECT_EQ(TypeConverter::jsValueToJavaString(isolate(), env(), value), nullptr);
    EXPECT_EQ(Str(tryCatch.Exception()), c.thrown);
    EXPECT_FALSE(env()->ExceptionCheck());
  }
}

// Numbers arrive as Double even when they are whole, and an array index used as an object key
// arrives as a string. Symbol keys are left out without an error, whereas a symbol as a value
// fails, as the next test shows.
TEST_F(ConversionTest, JsValuesReachJavaAsTheirJavaKinds) {
  struct Case {
    const char* source;
    const char* java;
  };
  const Case cases[] = {
      {"null", "null"},
      {"undefined", "null"},
      {"true", "Boolean(true)"},
      {"false", "Boolean(false)"},
      {"1.5", "Double(1.5)"},
      {"NaN", "Double(NaN)"},
      {"'x\\u00e9'", "String(x\xC3\xA9)"},
      {"[]", "[]"},
      {"[1, 'a', [true, null]]", "[Double(1.0), String(a), [Boolean(true), null]]"},
      {"({ b: 2, a: { c: 'd' } })", "HashMap{a=HashMap{c=String(d)}, b=Double(2.0)}"},
      {"({ 1: 'one', [Symbol()]: 'skipped' })", "HashMap{1=String(one)}"},
      {"(function f() {})", "KrollFunction"},
      {"[() => 0]", "[KrollFunction]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    EXPECT_EQ(ToJava(c.source), c.java);
  }
}

TEST_F(ConversionTest, HostileObjectsThrowInsteadOfConverting) {
  struct Case {
    const char* source;
    const char* thrown;
  };
  const char kTooDeep[] = "RangeError: Value nested too deeply to convert between JavaScript and Java";
  // The limit is 64 nested containers. The doubling loop makes 65 levels with 2^64 paths, so it
  // has to fail without walking them all. In the shared case c is 60 levels deep: the first path
  // reaches 1 + 60 = 61, the second 1 + 5 + 60 = 66. Reusing the converted c must therefore not
  // skip the depth check.
  const Case cases[] = {
      {"new Proxy({}, { ownKeys() { throw new Error('trap'); } })", "Error: trap"},
      {"({ get a() { throw 'getter'; } })", "getter"},
      {"[1, { get b() { throw 'deep getter'; } }]", "deep getter"},
      {"(() => { const a = []; a.push(a); return a; })()", kTooDeep},
      {"(() => { const o = {}; o.self = o; return o; })()", kTooDeep},
      {"(() => { let v = 0; for (let i = 0; i < 1000; i++) v = [v]; return v; })()", kTooDeep},
      {"(() => { let v = []; for (let i = 1; i < 65; i++) v = [v, v]; return v; })()", kTooDeep},
      // Shared, and too deep only on the second path to it.
      {"(() => { let c = []; for (let i = 1; i < 60; i++) c = [c]; return [c, [[[[[c]]]]]]; })()",
       kTooDeep},
      {"Symbol('s')", "TypeError: Cannot convert a Symbol value to a string"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    v8::HandleScope scope(isolate());
    v8::Local<v8::Value> value = RunJS(c.source);
    v8::TryCatch tryCatch(isolate());
    // Starts as true so that the expectation below proves the converter resets it on failure. A
    // caller that relies on it will not try to delete a reference.
    bool isNew = true;
    EXPECT_EQ(TypeConverter::jsValueToJavaObject(isolate(), env(), value, &isNew), nullptr);
    EXPECT_FALSE(isNew);
    EXPECT_EQ(Str(tryCatch.Exception()), c.thrown);
    EXPECT_FALSE(env()->ExceptionCheck());
  }
}

// What a value shares reaches Java shared: each object is converted once per
// conversion, however many paths lead to it (2^39 for 40 levels here), and
// the depth limit counts as if every path had been converted.
TEST_F(ConversionTest, SharedJsObjectsReachJavaOnceEach) {
  struct Case {
    const char* source;
    const char* census;  // Probes.census of what Java received
  };
  // In the first case the containers are the outer array, s, its [1] and the object holding s,
  // which makes four. The longest path runs through all of them. In the last case c has 60 levels
  // and is met first under four arrays, at 64 in total, then directly under the top, where 61
  // would do.
  const Case cases[] = {
      {"(() => { const s = { k: [1] }; return [s, s, { a: s }]; })()", "containers=4 height=4"},
      {"(() => { let v = {}; for (let i = 1; i < 40; i++) v = { a: v, b: v }; return v; })()",
       "containers=40 height=40"},
      {"(() => { let v = []; for (let i = 1; i < 40; i++) v = [v, v]; return v; })()",
       "containers=40 height=40"},
      // As deep as the limit allows.
      {"(() => { let v = []; for (let i = 1; i < 64; i++) v = [v, v, v]; return v; })()",
       "containers=64 height=64"},
      // Met again nearer the top than the first time.
      {"(() => { let c = []; for (let i = 1; i < 60; i++) c = [c]; return [[[[c]]], c]; })()",
       "containers=64 height=64"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    v8::HandleScope scope(isolate());
    bool isNew = false;
    LocalRef java = Own(env(), TypeConverter::jsValueToJavaObject(isolate(), env(), RunJS(c.source),
                                                                  &isNew));
    ASSERT_NE(java.get(), nullptr);
    LocalRef census = CallStatic(env(), "com/velmora/ti/test/Probes", "census",
                                 "(Ljava/lang/Object;)Ljava/lang/String;", java.get());
    EXPECT_EQ(Utf8(env(), census.get()), c.census);
  }
}

TEST_F(ConversionTest, JavaValuesReachJsAsTheirJsKinds) {
  struct Case {
    const char* kind;
    const char* json;  // JSON.stringify of the result, or its String() for non-JSON
  };
  // The long is -2^53, which a double holds exactly. The five maps with odd sizes expect the same
  // two entries, because what a map yields when iterated counts and its size() does not.
  const Case cases[] = {
      {"boolean", "true"},
      {"integer", "7"},
      {"long", "-9007199254740992"},
      {"double", "2.5"},
      {"string", "\"h\xC3\xA9\xF0\x9F\x98\x80\""},
      {"array", "[\"a\",1,null,[false]]"},
      {"strings", "[\"x\",\"y\"]"},
      {"map", "{\"k\":\"v\",\"n\":[1.5]}"},
      {"plain", "\"plain text\""},
      {"map overstating its size", "{\"a\":\"1\",\"b\":\"2\"}"},
      {"map understating its size", "{\"a\":\"1\",\"b\":\"2\"}"},
      // A size() no buffer can be made of (doubled, it overflows) sizes nothing.
      {"map with the largest size", "{\"a\":\"1\",\"b\":\"2\"}"},
      {"map with a negative size", "{\"a\":\"1\",\"b\":\"2\"}"},
      {"map with the most negative size", "{\"a\":\"1\",\"b\":\"2\"}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    v8::HandleScope scope(isolate());
    LocalRef sample = JavaSample(c.kind);
    v8::TryCatch tryCatch(isolate());
    v8::Local<v8::Value> value = TypeConverter::javaObjectToJsValue(isolate(), env(), sample.get());
    // An empty handle may come with or without a JavaScript exception, and the message tells
    // which. The check also has to stop the test before the empty handle is stored as a global.
    ASSERT_FALSE(value.IsEmpty()) << (tryCatch.HasCaught() ? "threw" : "failed without a word");
    SetGlobal("value", value);
    EXPECT_EQ(Str(RunJS("JSON.stringify(value)")), c.json);
  }
  v8::HandleScope scope(isolate());
  // A Java null becomes JavaScript's null, not undefined and not an empty handle, which would mean
  // failure.
  EXPECT_TRUE(TypeConverter::javaObjectToJsValue(isolate(), env(), nullptr)->IsNull());
}

// A concurrent map that another thread updates converts to an object every
// time: a snapshot of what iterating it yields, never a failure.
TEST_F(ConversionTest, ConcurrentlyUpdatedMapConvertsEveryTime) {
  // Whether an update falls into the middle of a read depends on timing, so the conversion is
  // repeated many times. The count also catches a result that is empty or not an object although
  // nothing was thrown.
  int objects = 0;
  for (int i = 0; i < 3000; ++i) {
    v8::HandleScope scope(isolate());
    v8::TryCatch tryCatch(isolate());
    LocalRef sample = JavaSample("concurrent map");
    v8::Local<v8::Value> value = TypeConverter::javaObjectToJsValue(isolate(), env(), sample.get());
    ASSERT_FALSE(tryCatch.HasCaught()) << "read " << i;
    if (!value.IsEmpty() && value->IsObject()) ++objects;
  }
  EXPECT_EQ(objects, 3000);
}

// What a Java value shares reaches JavaScript shared: one JavaScript object
// per Java object and conversion, however many paths lead to it.
TEST_F(ConversionTest, SharedJavaObjectsReachJsOnceEach) {
  // Heights are remembered by object identity, so a value with 2^39 paths is still measured in one
  // visit per object. The number of remembered entries is the number of distinct containers. A
  // height is stored only after the recursion returns, so the function must not be given a cyclic
  // value.
  RunJS(
      "function census(value) {"
      "  const heights = new Map();"
      "  function height(v) {"
      "    if (typeof v !== 'object' || v === null) return 0;"
      "    if (heights.has(v)) return heights.get(v);"
      "    let highest = 0;"
      "    for (const key of Object.keys(v)) highest = Math.max(highest, height(v[key]));"
      "    heights.set(v, highest + 1);"
      "    return highest + 1;"
      "  }"
      "  const h = height(value);"
      "  return 'containers=' + heights.size + ' height=' + h;"
      "}");
  struct Case {
    const char* kind;
    const char* check;  // JavaScript run on `value`
    const char* result;
  };
  // The first check compares identities directly, then counts three containers: the outer array,
  // the object at 0 and 1, and the one at 2 and 3 that refers to it twice.
  const Case cases[] = {
      {"shared", "[value[0] === value[1], value[2] === value[3], value[2].a === value[0], "
                 "value[2].b === value[0], census(value)].join()",
       "true,true,true,true,containers=3 height=3"},
      {"levels40", "census(value)", "containers=40 height=40"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    v8::HandleScope scope(isolate());
    LocalRef sample = JavaSample(c.kind);
    SetGlobal("value", TypeConverter::javaObjectToJsValue(isolate(), env(), sample.get()));
    EXPECT_EQ(Str(RunJS(c.check)), c.result);
  }
}

// A Java exception raised during the conversion becomes a JavaScript Error carrying the Java
// exception's text, and is no longer pending in JNI. Nesting beyond 64 levels gives the same
// RangeError as in the other direction, and a cycle ends there too.
TEST_F(ConversionTest, FailingJavaValuesThrowInJs) {
  struct Case {
    const char* kind;
    const char* thrown;
  };
  const Case cases[] = {
      {"throwing", "Error: java.lang.IllegalArgumentException: no text"},
      {"cyclic", "RangeError: Value nested too deeply to convert between JavaScript and Java"},
      {"levels65", "RangeError: Value nested too deeply to convert between JavaScript and Java"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    v8::HandleScope scope(isolate());
    LocalRef sample = JavaSample(c.kind);
    v8::TryCatch tryCatch(isolate());
    EXPECT_TRUE(TypeConverter::javaObjectToJsValue(isolate(), env(), sample.get()).IsEmpty());
    EXPECT_EQ(Str(tryCatch.Exception()), c.thrown);
    EXPECT_FALSE(env()->ExceptionCheck());
  }
}

TEST_F(ConversionTest, IsNaNFollowsTheGlobalIsNaN) {
  struct Case {
    const char* source;
    bool nan;
  };
  // The argument is converted to a number first: [1, 2] becomes "1,2" and then NaN, while '', null
  // and [] become 0. For the last three values the global isNaN would throw. The helper answers
  // false instead and leaves no exception behind.
  const Case cases[] = {
      {"NaN", true},
      {"undefined", true},
      {"'abc'", true},
      {"({})", true},
      {"[1, 2]", true},
      {"'12'", false},
      {"''", false},
      {"null", false},
      {"[]", false},
      {"true", false},
      {"-Infinity", false},
      {"({ valueOf() { return 3; } })", false},
      {"Symbol()", false},
      {"({ valueOf() { throw 'x'; } })", false},
      {"10n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    v8::HandleScope scope(isolate());
    v8::Local<v8::Value> value = RunJS(c.source);
    v8::TryCatch tryCatch(isolate());
    EXPECT_EQ(V8Util::isNaN(isolate(), value), c.nan);
    EXPECT_FALSE(tryCatch.HasCaught());
  }
}

// German uses the separators the other way round from English, which would give 1,234.5. The
// expected text therefore needs German locale data, not just a working Intl object.
TEST_F(ConversionTest, IcuDataIsBuiltIn) {
  EXPECT_EQ(Str(RunJS("new Intl.NumberFormat('de-DE').format(1234.5)")), "1.234,5");
}

}  // namespace
}  // namespace testing
}  // namespace titanium
