// The floors of the module's call paths: hand-written V8 callbacks that do
// only the work no implementation of the same call can skip: the receiver's
// internal field 0, the same argument conversions through the runtime's
// TypeConverter (a number argument tested as the member tests it), the same
// JNI call on a method id looked up on the floor's first call as the bridge
// looks its own up, the exception check JNI requires after a call into Java,
// and the same result conversion. No handle scope, argument counting or
// holder search.
#pragma once

#include <v8.h>

namespace bench {

// Puts floor_<member> functions for every member on the module object's
// prototype (next to the module's own methods, so a call has the same
// shape), and floor_getViewPointForFramePoint_nullCallback; the accessor
// floor_dataCaptureVersion on the module object itself (where the module's
// accessor sits); and floor_getBinding on the bootstrap exports, answering
// `bindingName` with `bindingExports` from a cache object of its own. Beside
// them floor_scoped_<method>, floor_scoped_<that null-callback floor> and
// floor_scoped_getBinding: the same in the
// handle scope (for getBinding the escapable scope) that the module's own
// work in. A floor whose Java method is missing throws a string.
bool installFloors(v8::Isolate* isolate, v8::Local<v8::Context> context,
                   v8::Local<v8::Object> module, v8::Local<v8::Object> bootstrap,
                   v8::Local<v8::String> bindingName,
                   v8::Local<v8::Object> bindingExports);

// Releases the persistent handles the floors keep.
void disposeFloors();

// The floor of binding the module class: a template of the module template's
// shape (derived from the runtime's module template by the runtime, the
// inherit function, the indexed handlers, ten prototype methods and a
// read-only accessor, with callbacks that do nothing) and one instance, whose
// constructor makes its Java object as the module object's does. The
// template is kept in `keep`, as the module class keeps its own. Empty on
// failure.
v8::Local<v8::Object> floorBindModule(v8::Isolate* isolate, v8::Local<v8::Context> context,
                                      v8::Global<v8::FunctionTemplate>* keep);

// The floor of the inherit function, for JavaScript: a template of the shape
// the runtime derives (constructor data of the Java class, the name and the
// body; inheriting from the module template; named; one internal field)
// made with V8 alone, and its function. Installed as floor_inherit on the
// module's constructor.
bool installInheritFloor(v8::Isolate* isolate, v8::Local<v8::Context> context,
                         v8::Local<v8::Object> module);

}  // namespace bench
