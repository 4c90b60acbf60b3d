// What the tests know of the module from outside: its names, its log tags
// and its eleven members. Every test that walks the members reads the one
// table here.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace titanium {
namespace testing {

// The module id, under which the bootstrap binding is bound, and the name
// under which the module class binding publishes the module object.
inline constexpr char kModuleId[] = "com.velmora.ti.datacapture.core";
inline constexpr char kModuleClassName[] = "VelmoraTitaniumDataCaptureCore";
inline constexpr char kModuleBindingName[] =
    "com.velmora.ti.datacapture.core.VelmoraTitaniumDataCaptureCoreModule";
inline constexpr char kViewBindingName[] =
    "com.velmora.ti.datacapture.core.ui.TitaniumDataCaptureViewProxy";
inline constexpr char kModuleJavaClass[] =
    "com/velmora/ti/datacapture/core/VelmoraTitaniumDataCaptureCoreModule";
inline constexpr char kViewJavaClass[] =
    "com/velmora/ti/datacapture/core/ui/TitaniumDataCaptureViewProxy";
// getBinding and the bootstrap log under the module id, the members and the
// class templates under the module class's name.
inline constexpr const char* kBootstrapTag = kModuleId;
inline constexpr char kModuleTag[] = "VelmoraTitaniumDataCaptureCoreModule";

// What a member takes from JavaScript.
enum class Takes {
  kNothing,          // extra arguments are ignored
  kTextAndCallback,  // (String, KrollFunction)
  kNumber,           // the zoom level, a double
};

// What it hands back.
enum class Gives { kUndefined, kString, kBoolean, kNumber };

struct Member {
  const char* name;       // on the module object
  const char* javaName;   // the Java method it calls
  const char* signature;  // that method's JNI signature
  Takes takes;
  Gives gives;
  bool isAccessor;  // a read-only property rather than a method

  int arity() const {
    return takes == Takes::kTextAndCallback ? 2 : takes == Takes::kNumber ? 1 : 0;
  }

  // JavaScript that reaches the member through `receiver`: a call with
  // `arguments`, or the property read.
  std::string use(const std::string& arguments, const std::string& receiver = "module") const {
    return isAccessor ? receiver + "." + name : receiver + "." + name + "(" + arguments + ")";
  }
};

// The methods in the order the module's prototype holds them, then the
// accessor.
inline constexpr Member kMembers[] = {
    {"emitFeedback", "emitFeedback",
     "(Ljava/lang/String;Lorg/appcelerator/kroll/KrollFunction;)V", Takes::kTextAndCallback,
     Gives::kUndefined, false},
    {"defaults", "defaults", "()Ljava/lang/String;", Takes::kNothing, Gives::kString, false},
    {"getViewPointForFramePoint", "getViewPointForFramePoint",
     "(Ljava/lang/String;Lorg/appcelerator/kroll/KrollFunction;)Ljava/lang/String;",
     Takes::kTextAndCallback, Gives::kString, false},
    {"getCurrentCameraState", "getCurrentCameraState",
     "(Ljava/lang/String;Lorg/appcelerator/kroll/KrollFunction;)Ljava/lang/String;",
     Takes::kTextAndCallback, Gives::kString, false},
    {"isTorchAvailable", "isTorchAvailable",
     "(Ljava/lang/String;Lorg/appcelerator/kroll/KrollFunction;)Ljava/lang/Boolean;",
     Takes::kTextAndCallback, Gives::kBoolean, false},
    {"createContextFromJson", "createContextFromJson",
     "(Ljava/lang/String;Lorg/appcelerator/kroll/KrollFunction;)V", Takes::kTextAndCallback,
     Gives::kUndefined, false},
    {"updateContextFromJson", "updateContextFromJson",
     "(Ljava/lang/String;Lorg/appcelerator/kroll/KrollFunction;)V", Takes::kTextAndCallback,
     Gives::kUndefined, false},
    {"getViewQuadrilateralForFrameQuadrilateral", "getViewQuadrilateralForFrameQuadrilateral",
     "(Ljava/lang/String;Lorg/appcelerator/kroll/KrollFunction;)Ljava/lang/String;",
     Takes::kTextAndCallback, Gives::kString, false},
    {"getOpenSourceSoftwareLicenseInfo", "getOpenSourceSoftwareLicenseInfo",
     "()Ljava/lang/String;", Takes::kNothing, Gives::kString, false},
    {"selectZoomLevel", "selectZoomLevel", "(D)D", Takes::kNumber, Gives::kNumber, false},
    {"dataCaptureVersion", "getDataCaptureVersion", "()Ljava/lang/String;", Takes::kNothing,
     Gives::kString, true},
};

inline const Member& memberNamed(const char* name) {
  for (const Member& member : kMembers) {
    if (std::strcmp(member.name, name) == 0) return member;
  }
  std::fprintf(stderr, "no member %s in the test's table\n", name);
  std::abort();
}

}  // namespace testing
}  // namespace titanium
