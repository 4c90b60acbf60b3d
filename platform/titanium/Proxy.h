// The runtime's proxy classes: a JavaScript object linked to a Java object.
//
// NativeObject  owns the persistent handle to its JavaScript object and a
//               reference count; at a count of 0 the handle is weak and the
//               object is deleted when V8 collects the JavaScript object.
// JavaObject    adds the Java object (a global reference) behind it.
// Proxy         the native proxy in internal field 0 of every proxy object,
//               and the runtime's helpers for proxy templates.
#pragma once

#include <jni.h>
#include <v8.h>

#include "titanium/Export.h"

namespace titanium {

class TITANIUM_RUNTIME_API NativeObject {
 public:
  NativeObject() = default;
  virtual ~NativeObject();

  // Holds the JavaScript object strongly.
  virtual void Ref() {
    handle_.ClearWeak();
    ++refs_;
  }

  // Drops a reference; the last one lets V8 collect the object.
  virtual void Unref() {
    if (refs_ <= 0) return;
    if (--refs_ == 0) MakeWeak();
  }

  NativeObject(const NativeObject&) = delete;
  NativeObject& operator=(const NativeObject&) = delete;

 protected:
  void MakeWeak() {
    handle_.SetWeak(this, WeakCallback, v8::WeakCallbackType::kParameter);
  }

  static void WeakCallback(const v8::WeakCallbackInfo<NativeObject>& data) {
    NativeObject* object = data.GetParameter();
    if (!object->handle_.IsEmpty()) object->handle_.Reset();
    delete object;
  }

  int refs_ = 0;
  v8::Persistent<v8::Object> handle_;
};

class TITANIUM_RUNTIME_API JavaObject : public NativeObject {
 public:
  JavaObject();
  ~JavaObject() override;

  // The Java object to call, or null. Hand it back with
  // unreferenceJavaObject() once the call is made.
  jobject getJavaObject();
  void unreferenceJavaObject(jobject object);

 protected:
  // Links this object to `object` and to the JavaScript `handle`, whose
  // internal field 0 then points here. Takes a new global reference.
  void attach(v8::Isolate* isolate, v8::Local<v8::Object> handle,
              JNIEnv* env, jobject object);

 private:
  jobject javaObject_ = nullptr;
};

class TITANIUM_RUNTIME_API Proxy : public JavaObject {
 public:
  Proxy();

  // Keys under which templates keep their inherit function and binding
  // exports keep their constructor. Set by the runtime before any binding.
  static v8::Persistent<v8::String> inheritSymbol;
  static v8::Persistent<v8::String> constructorSymbol;

  // A template derived from `base` whose instances carry, in internal field 0,
  // a Proxy for a new object of `javaClass`. When `callback` is a function it
  // runs as the constructor's body with the new object as `this`. Empty when
  // `javaClass` is null or the template cannot be made.
  static v8::Local<v8::FunctionTemplate> inheritProxyTemplate(
      v8::Isolate* isolate, v8::Local<v8::FunctionTemplate> base,
      jclass javaClass, v8::Local<v8::String> className,
      v8::Local<v8::Function> callback);

  static void getIndexedProperty(uint32_t index,
                                 const v8::PropertyCallbackInfo<v8::Value>& info);
  static void setIndexedProperty(uint32_t index, v8::Local<v8::Value> value,
                                 const v8::PropertyCallbackInfo<v8::Value>& info);
  static void onPropertyChanged(v8::Local<v8::Name> property,
                                v8::Local<v8::Value> value,
                                const v8::PropertyCallbackInfo<void>& info);

  // The inherit function of ProxyClass: derives a JavaScript subclass from
  // ProxyClass's template, with info[0] as the subclass constructor body.
  // Defined by the module library, which instantiates it for its classes.
  template <typename ProxyClass>
  static void inherit(const v8::FunctionCallbackInfo<v8::Value>& info);
};

// Registers `callback` as a prototype method `name` of `templ`. The method
// gets no receiver signature: any `this` reaches the callback. Defined by the
// module library.
void SetProtoMethod(v8::Isolate* isolate, v8::Local<v8::FunctionTemplate> templ,
                    const char* name, v8::FunctionCallback callback);

// The runtime's base template of modules.
class TITANIUM_RUNTIME_API KrollModule : public Proxy {
 public:
  static v8::Local<v8::FunctionTemplate> getProxyTemplate(v8::Isolate* isolate);
  static void dispose(v8::Isolate* isolate);
};

// The runtime's base template of views.
class TITANIUM_RUNTIME_API TiViewProxy : public Proxy {
 public:
  static v8::Local<v8::FunctionTemplate> getProxyTemplate(v8::Isolate* isolate);
  static void dispose(v8::Isolate* isolate);
};

}  // namespace titanium
