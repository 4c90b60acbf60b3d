// The module's names, in one place for the bootstrap, the module class and
// the view class: the module id, the binding names, the Java classes behind
// the proxies, the JavaScript class names and the log tags.
#pragma once

namespace com::velmora::ti::datacapture::core {

// The bootstrap binding is bound under the module id.
inline constexpr char kModuleId[] = "com.velmora.ti.datacapture.core";

// The class bindings are named for the Java classes behind them, with dots.
inline constexpr char kModuleBindingName[] =
    "com.velmora.ti.datacapture.core.VelmoraTitaniumDataCaptureCoreModule";
inline constexpr char kViewBindingName[] =
    "com.velmora.ti.datacapture.core.ui.TitaniumDataCaptureViewProxy";

inline constexpr char kModuleJavaClass[] =
    "com/velmora/ti/datacapture/core/VelmoraTitaniumDataCaptureCoreModule";
inline constexpr char kViewJavaClass[] =
    "com/velmora/ti/datacapture/core/ui/TitaniumDataCaptureViewProxy";

// Class names in JavaScript, and the keys under which the bind functions
// publish the module object and the view constructor.
inline constexpr char kModuleClassName[] = "VelmoraTitaniumDataCaptureCore";
inline constexpr char kViewClassName[] = "TitaniumDataCaptureView";

// The bootstrap logs under the module id; the module's members and the
// template builders of both classes under the module class's name.
inline constexpr const char* kBootstrapLogTag = kModuleId;
inline constexpr char kModuleLogTag[] = "VelmoraTitaniumDataCaptureCoreModule";

}  // namespace com::velmora::ti::datacapture::core
