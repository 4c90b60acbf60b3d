#include "shared/ProxyTemplate.h"

namespace titanium {

void SetProtoMethod(v8::Isolate* isolate, v8::Local<v8::FunctionTemplate> templ,
                    const char* name, v8::FunctionCallback callback) {
  // No receiver signature: the callbacks find their module object themselves.
  v8::Local<v8::FunctionTemplate> method = v8::FunctionTemplate::New(isolate, callback);
  v8::Local<v8::String> methodName =
      com::velmora::ti::datacapture::core::internalizedName(isolate, name);
  templ->PrototypeTemplate()->Set(methodName, method, v8::None);
  method->SetClassName(methodName);
}

}  // namespace titanium
