// What a Runtime's end releases of the native proxies and proxy templates.
#pragma once

namespace titanium {
namespace host {
namespace internal {

// Deletes every attached native proxy that V8 has not collected.
void deleteAttachedJavaObjects();
// The runtime's base templates (KrollProxy, KrollModule, TiViewProxy).
void releaseProxyTemplates();

}  // namespace internal
}  // namespace host
}  // namespace titanium
