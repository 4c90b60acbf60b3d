// How the bind functions fill the exports object they are handed.
#pragma once

#include <v8.h>

namespace com::velmora::ti::datacapture::core {

// Puts `value` on `exports` as an own data property. A Set would run a setter
// that app code planted on Object.prototype under the same key, hand it the
// value in place of the exports, and let a throwing one keep the value from
// ever being published; CreateDataProperty defines the property on the
// exports object itself. The result is not examined: an exports object that
// refuses the property is the caller's to notice.
inline void publishExport(v8::Local<v8::Context> context, v8::Local<v8::Object> exports,
                          v8::Local<v8::Name> key, v8::Local<v8::Value> value) {
  static_cast<void>(exports->CreateDataProperty(context, key, value));
}

}  // namespace com::velmora::ti::datacapture::core
