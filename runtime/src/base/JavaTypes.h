// The Java classes and members the runtime itself calls, looked up once per
// JVM.
#pragma once

#include <jni.h>

#include <string>

namespace titanium {
namespace host {
namespace internal {

struct JavaTypes {
  jclass object, string, boolean, number, doubleClass, integerClass, objectArray, map,
      hashMap, throwable, illegalState, krollProxy, krollException,
      v8Function, helpers, system, hostThreads, tiViewProxy;
  // int[], long[], double[], float[], short[], byte[], boolean[], char[]
  jclass primitiveArrays[8];
  jmethodID objectToString, classGetName, throwableGetCause;
  jmethodID stringFromLatin1;  // String(byte[] bytes, int hibyte)
  jmethodID booleanValueOf, booleanValue;
  jmethodID doubleValueOf, numberDoubleValue;
  jmethodID hashMapInit, mapPut;
  jmethodID getIndexedProperty, setIndexedProperty, onPropertyChanged, handleCreationProperties;
  jmethodID v8FunctionCreate, v8FunctionDrain, krollExceptionInit;
  jfieldID v8FunctionPointer, krollExceptionJsException;
  // The boxes' own fields: read without a call into Java.
  jfieldID booleanValueField, doubleValueField, integerValueField;
  jmethodID helpersStackTrace, helpersMapEntries;
  jmethodID identityHashCode;
  // HostThreads: what keeps a run alive on the Java side.
  jmethodID hostThreadsInstall, hostThreadsAdd, hostThreadsRemove, hostThreadsWatch,
      hostThreadsDescribe, hostThreadsInterrupt, hostThreadsAwait, hostThreadsTakeUncaught,
      hostThreadsCurrentName;
};

// False with the reason when the runtime jar is not on the class path.
bool initJavaTypes(JNIEnv* env, std::string* error);
// Drops the class references (and every class findClass cached).
void releaseJavaTypes(JNIEnv* env);
// The same once the JVM is gone, and its references with it.
void forgetJavaTypes();
const JavaTypes& javaTypes();

}  // namespace internal
}  // namespace host
}  // namespace titanium
