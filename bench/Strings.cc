#include "Strings.h"

#include <string>

#include "Bench.h"

namespace bench {

namespace {

struct Kind {
  const char* name;
  char16_t unit;  // every unit of the string; above 0xFF makes it two-byte
  int bytesPerUnit;
};

constexpr Kind kKinds[] = {
    {"ASCII", u'a', 1},
    {"Latin-1", u'\u00e9', 1},
    {"two-byte", u'\u4e2d', 2},
};

struct Size {
  const char* name;
  int units;
  int callsPerBlock;
};

constexpr Size kSizes[] = {
    {"64 B", 64, 200},
    {"1 KiB", 1024, 100},
    {"64 KiB", 64 * 1024, 10},
    {"1 MiB", 1024 * 1024, 1},
};

}  // namespace

void registerStrings() {
  v8::Isolate* isolate = world.isolate;
  v8::HandleScope scope(isolate);
  for (const Size& size : kSizes) {
    for (const Kind& kind : kKinds) {
      // A string made at run time, as an app's JSON is: not internalized.
      v8::Local<v8::String> text =
          v8String(std::u16string(static_cast<size_t>(size.units), kind.unit));
      const std::string name = std::string("string round trip: ") + size.name + " " + kind.name;
      Pair* pair = addLoopPair(name, "m.getViewPointForFramePoint(a, null)",
                               "m.floor_getViewPointForFramePoint_nullCallback(a, null)",
                               Fold::kLength, text, text, size.callsPerBlock);
      pair->bytes = true;
      pair->extra["string_B"] = static_cast<double>(size.units) * kind.bytesPerUnit;
    }
  }
}

}  // namespace bench
