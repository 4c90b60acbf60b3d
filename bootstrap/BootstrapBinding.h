// The bootstrap binding, bound by the runtime under the module id: its bind
// function hands the runtime the bootstrap script and getBinding, through
// which the class bindings are bound once each and cached; its dispose
// function disposes them.
#pragma once

#include <v8.h>

namespace titanium {
namespace bindings {

// Puts `bootstrap` (the script) and `getBinding` on `exports`.
void TiModule_bindBootstrap(v8::Local<v8::Object> exports, v8::Local<v8::Context> context);

// Disposes every class binding getBinding bound, in the order first bound,
// and forgets them.
void TiModule_disposeBindings(v8::Isolate* isolate);

}  // namespace bindings
}  // namespace titanium
