// The module's JavaScript members, written once. Each row below expands, where
// it is used, into the member's index, its row in the member table that the
// template and the call bridge read, its callback's declaration in the class
// and the callback's body; adding a member is adding a row.
//
// TI_MODULE_METHODS(V)    V(name, JNI signature, argument 0, argument 1, result)
//   The prototype methods, in the order in which the template registers them.
//   The Java method has the JavaScript name; kNone marks an unused argument.
// TI_MODULE_ACCESSORS(V)  V(name, Java getter, JNI signature, result)
//   Read-only properties of the module object, served by getter_<name>.
#pragma once

#include <jni.h>
#include <v8.h>

#include <cstddef>
#include <cstdint>

namespace com::velmora::ti::datacapture::core {

inline constexpr char kStringCallbackVoid[] =
    "(Ljava/lang/String;Lorg/appcelerator/kroll/KrollFunction;)V";
inline constexpr char kStringCallbackString[] =
    "(Ljava/lang/String;Lorg/appcelerator/kroll/KrollFunction;)Ljava/lang/String;";
inline constexpr char kStringCallbackBoolean[] =
    "(Ljava/lang/String;Lorg/appcelerator/kroll/KrollFunction;)Ljava/lang/Boolean;";
inline constexpr char kNoArgumentsString[] = "()Ljava/lang/String;";
inline constexpr char kDoubleDouble[] = "(D)D";

// clang-format off
#define TI_MODULE_METHODS(V)                                                                         \
  V(emitFeedback,                              kStringCallbackVoid,    kString, kCallback, kVoid)    \
  V(defaults,                                  kNoArgumentsString,     kNone,   kNone,     kString)  \
  V(getViewPointForFramePoint,                 kStringCallbackString,  kString, kCallback, kString)  \
  V(getCurrentCameraState,                     kStringCallbackString,  kString, kCallback, kString)  \
  V(isTorchAvailable,                          kStringCallbackBoolean, kString, kCallback, kBoolean) \
  V(createContextFromJson,                     kStringCallbackVoid,    kString, kCallback, kVoid)    \
  V(updateContextFromJson,                     kStringCallbackVoid,    kString, kCallback, kVoid)    \
  V(getViewQuadrilateralForFrameQuadrilateral, kStringCallbackString,  kString, kCallback, kString)  \
  V(getOpenSourceSoftwareLicenseInfo,          kNoArgumentsString,     kNone,   kNone,     kString)  \
  V(selectZoomLevel,                           kDoubleDouble,          kNumber, kNone,     kDouble)

#define TI_MODULE_ACCESSORS(V)                                                                       \
  V(dataCaptureVersion, getDataCaptureVersion, kNoArgumentsString, kString)
// clang-format on

// How a JavaScript argument becomes a Java argument.
enum class ArgKind : std::uint8_t {
  kNone,      // no argument in this place
  kString,    // java.lang.String; JS null gives a null reference
  kCallback,  // org.appcelerator.kroll.KrollFunction; null stays null
  kNumber,    // double, after the zoom level checks
};

// The Java method's return type, and so the JNI call and the conversion back.
enum class ResultKind : std::uint8_t {
  kVoid,     // CallVoidMethodA, undefined
  kString,   // CallObjectMethodA, string or null
  kBoolean,  // CallObjectMethodA, boolean or null
  kDouble,   // CallDoubleMethodA, number
};

constexpr int kMaxArity = 2;

struct MemberSpec {
  const char* jsName;
  const char* javaName;
  const char* signature;
  // The arguments counted before the call; the kinds after them are kNone.
  int arity;
  ArgKind args[kMaxArity];
  ResultKind result;
  // Exactly one is set: a prototype method's callback or an accessor's getter.
  v8::FunctionCallback callback;
  v8::AccessorNameGetterCallback getter;
};

constexpr int arityOf(ArgKind first, ArgKind second) {
  return (first != ArgKind::kNone ? 1 : 0) + (second != ArgKind::kNone ? 1 : 0);
}

// Row indices, methods first; each member's cached method id sits at the
// same index.
enum class MemberIndex : std::size_t {
#define TI_MEMBER_INDEX(name, ...) name,
  TI_MODULE_METHODS(TI_MEMBER_INDEX) TI_MODULE_ACCESSORS(TI_MEMBER_INDEX)
#undef TI_MEMBER_INDEX
  kCount
};

inline constexpr std::size_t kMemberCount = static_cast<std::size_t>(MemberIndex::kCount);

}  // namespace com::velmora::ti::datacapture::core
