/*
 * Exposes one Java module class to JavaScript as a module object whose methods and read-only
 * properties call into Java. A single member table drives everything: it fills the class template
 * in getProxyTemplate, and its rows tell the call bridge how to convert each call made through
 * forward. bindProxy obtains the template, constructs an instance and publishes it on the exports.
 * The template and instance handles are process-wide statics tied to one isolate, so dispose must
 * run before that isolate goes.
 */
#include "module/VelmoraTitaniumDataCaptureCoreModule.h"

#include "module/CallBridge.h"
#include "module/ModuleMembers.h"
#include "shared/BindingExports.h"
#include "shared/ModuleNames.h"
#include "shared/ProxyTemplate.h"
#include "titanium/V8Util.h"

namespace com::velmora::ti::datacapture::core {

namespace {

using Module = VelmoraTitaniumDataCaptureCoreModule;

// The member table, in MemberIndex order.
constexpr MemberSpec kMembers[kMemberCount] = {
#define TI_METHOD_ROW(name, signature, arg0, arg1, result)         \
  {#name, #name, signature, arityOf(ArgKind::arg0, ArgKind::arg1), \
   {ArgKind::arg0, ArgKind::arg1}, ResultKind::result, &Module::name, nullptr},
#define TI_ACCESSOR_ROW(name, javaName, signature, result)                               \
  {#name, #javaName, signature, 0, {ArgKind::kNone, ArgKind::kNone}, ResultKind::result, \
   nullptr, &Module::getter_##name},
    TI_MODULE_METHODS(TI_METHOD_ROW) TI_MODULE_ACCESSORS(TI_ACCESSOR_ROW)
#undef TI_METHOD_ROW
#undef TI_ACCESSOR_ROW
};

// One cached method id per member, looked up on first use.
jmethodID methodIds[kMemberCount];

// The member is a template argument, so its table row is fixed at compile time. Info is
// FunctionCallbackInfo for a method and PropertyCallbackInfo for a getter, which lets both kinds
// share this path.
template <MemberIndex I, typename Info>
inline void forward(const Info& info) {
  constexpr std::size_t index = static_cast<std::size_t>(I);
  bridge::call<kMembers, index>(info, methodIds[index]);
}

}  // namespace

// No destructor runs for these handles at process exit, when the isolate may already be gone;
// dispose releases them instead.
[[clang::no_destroy]] v8::Persistent<v8::FunctionTemplate> Module::proxyTemplate;
[[clang::no_destroy]] v8::Persistent<v8::Object> Module::moduleInstance;
jclass Module::javaClass = nullptr;

v8::Local<v8::FunctionTemplate> Module::getProxyTemplate(v8::Isolate* isolate) {
  if (!proxyTemplate.IsEmpty()) {
    return v8::Local<v8::FunctionTemplate>::New(isolate, proxyTemplate);
  }

  // The scope frees the temporary handles made while building; only the template passed to Escape
  // outlives it.
  v8::EscapableHandleScope scope(isolate);
  v8::Local<v8::FunctionTemplate> t = deriveProxyTemplate<Module>(
      isolate, kModuleJavaClass, kModuleClassName, titanium::KrollModule::getProxyTemplate);
  if (t.IsEmpty()) return v8::Local<v8::FunctionTemplate>();

  for (const MemberSpec& member : kMembers) {
    if (member.callback != nullptr) {
      titanium::SetProtoMethod(isolate, t, member.jsName, member.callback);
    }
  }
  for (const MemberSpec& member : kMembers) {
    if (member.getter != nullptr) {
      // Set on the instance template, so each property is the object's own, while methods sit on
      // the prototype. ReadOnly and DontDelete make script assignments and deletes fail.
      t->InstanceTemplate()->SetAccessor(
          internalizedName(isolate, member.jsName), member.getter,
          titanium::Proxy::onPropertyChanged, v8::Local<v8::Value>(), v8::DEFAULT,
          static_cast<v8::PropertyAttribute>(v8::ReadOnly | v8::DontDelete));
    }
  }

  return scope.Escape(t);
}

v8::Local<v8::FunctionTemplate> Module::getProxyTemplate(
    v8::Local<v8::Context> context) {
  return getProxyTemplate(context->GetIsolate());
}

void Module::bindProxy(v8::Local<v8::Object> exports,
                       v8::Local<v8::Context> context) {
  v8::Isolate* isolate = context->GetIsolate();
  v8::Local<v8::FunctionTemplate> t = getProxyTemplate(isolate);
  if (t.IsEmpty()) return;  // logged where it failed

  // Opened before the constructor is made, so a failure there or in NewInstance is reported here
  // and does not reach the caller.
  v8::TryCatch tryCatch(isolate);
  v8::Local<v8::Function> constructor = constructorOrReport(isolate, context, t, tryCatch);
  if (constructor.IsEmpty()) return;
  v8::Local<v8::Object> instance;
  if (!constructor->NewInstance(context, 0, nullptr).ToLocal(&instance)) {
    titanium::V8Util::fatalException(isolate, tryCatch);
    return;
  }
  publishExport(context, exports, internalizedName(isolate, kModuleClassName), instance);
  moduleInstance.Reset(isolate, instance);
}

// Resetting an empty handle does nothing, so these resets can repeat. With proxyTemplate empty,
// the next getProxyTemplate call builds anew.
void Module::dispose(v8::Isolate* isolate) {
  proxyTemplate.Reset();
  moduleInstance.Reset();
  titanium::KrollModule::dispose(isolate);
}

// The variadic part swallows the signature and kind columns, which only the table needs.
#define TI_DEFINE_METHOD(name, ...)                                    \
  void Module::name(const v8::FunctionCallbackInfo<v8::Value>& info) { \
    forward<MemberIndex::name>(info);                                  \
  }
TI_MODULE_METHODS(TI_DEFINE_METHOD)
#undef TI_DEFINE_METHOD

#define TI_DEFINE_GETTER(name, ...)                                             \
  void Module::getter_##name(v8::Local<v8::Name> /*property*/,                  \
                             const v8::PropertyCallbackInfo<v8::Value>& info) { \
    forward<MemberIndex::name>(info);                                           \
  }
TI_MODULE_ACCESSORS(TI_DEFINE_GETTER)
#undef TI_DEFINE_GETTER

}  // namespace com::velmora::ti::datacapture::core
