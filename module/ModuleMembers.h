// The module's JavaScript members as data: one row per member, in the order
// in which the module template registers them. The call bridge reads a row;
// adding a member is adding a row and its callback.
#pragma once

#include <jni.h>
#include <v8.h>

#include <cstddef>
#include <cstdint>

namespace com::velmora::ti::datacapture::core {

// How a JavaScript argument becomes a Java argument.
enum class ArgKind : std::uint8_t {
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
  int arity;
  ArgKind args[kMaxArity];
  ResultKind result;
  // Prototype method callback; null for the accessor.
  v8::FunctionCallback callback;
};

// Row indices; each member's cached method id sits at the same index.
enum MemberIndex : std::size_t {
  kEmitFeedback,
  kDefaults,
  kGetViewPointForFramePoint,
  kGetCurrentCameraState,
  kIsTorchAvailable,
  kCreateContextFromJson,
  kUpdateContextFromJson,
  kGetViewQuadrilateralForFrameQuadrilateral,
  kGetOpenSourceSoftwareLicenseInfo,
  kSelectZoomLevel,
  kDataCaptureVersion,
  kMemberCount
};

}  // namespace com::velmora::ti::datacapture::core
