// The runtime's binding registry. A binding is a named unit that fills a fresh
// exports object (bind) and later releases what it kept (dispose).
#pragma once

#include <v8.h>

#include "titanium/Export.h"

namespace titanium {
namespace bindings {

// Layout shared with the runtime: name, bind function, dispose function.
struct BindEntry {
  const char* name;
  void (*bind)(v8::Local<v8::Object> exports, v8::Local<v8::Context> context);
  // May be null. Releases whatever the binding holds at the time, however it
  // came to hold it; the runtime may call it more than once.
  void (*dispose)(v8::Isolate* isolate);
};

typedef BindEntry* (*LookupFunction)(const char* name, unsigned int length);

}  // namespace bindings

class TITANIUM_RUNTIME_API KrollBindings {
 public:
  // The registry keeps `binding` by address; it must outlive the process.
  static void addExternalBinding(const char* name, bindings::BindEntry* binding);
  // Asked, in registration order, for names the registry holds no record of.
  static void addExternalLookup(bindings::LookupFunction lookup);
};

}  // namespace titanium
