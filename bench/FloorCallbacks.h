// The floors of the module's call paths: hand-written V8 callbacks that do
// only the work no implementation of the same call can skip: the receiver's
// internal field 0, the same argument conversions through the runtime's
// TypeConverter, the same JNI call on a method id looked up once at install
// time, the exception check JNI requires after a call into Java, and the same
// result conversion. No argument counting, no holder search, no lazy caching.
#pragma once

#include <v8.h>

namespace bench {

// Puts floor_<member> functions on the module object's prototype (next to
// the module's own methods, so a call has the same shape), the accessor
// floor_dataCaptureVersion on the module object itself (where the module's
// accessor sits), and floor_getBinding on the bootstrap exports, answering
// `bindingName` with `bindingExports` from a cache object of its own.
// Returns false when a Java method id cannot be found.
bool installFloors(v8::Isolate* isolate, v8::Local<v8::Context> context,
                   v8::Local<v8::Object> module, v8::Local<v8::Object> bootstrap,
                   v8::Local<v8::String> bindingName,
                   v8::Local<v8::Object> bindingExports);

// Releases the persistent handles the floors keep.
void disposeFloors();

}  // namespace bench
