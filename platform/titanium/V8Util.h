#pragma once

#include <v8.h>

#include "titanium/Export.h"

namespace titanium {

class TITANIUM_RUNTIME_API V8Util {
 public:
  // Reports the exception caught by `tryCatch` and returns.
  static void fatalException(v8::Isolate* isolate, v8::TryCatch& tryCatch);

  // JavaScript's global isNaN(value): true when the value converts to NaN.
  // A conversion that throws answers false and leaves no exception behind.
  static bool isNaN(v8::Isolate* isolate, v8::Local<v8::Value> value);
};

}  // namespace titanium
