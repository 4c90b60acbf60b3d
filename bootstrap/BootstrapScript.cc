/*
 * Keeps the bootstrap JavaScript as a constant array with static storage, so the external V8
 * string built over it can point at these bytes for as long as the library is loaded.
 */
#include "bootstrap/BootstrapScript.h"

namespace titanium {
namespace bindings {

// V8 reads this text as one-byte characters, so a non-ASCII character saved as UTF-8 would turn
// into several wrong ones. Running moduleBootstrap again on the same module object refills
// invocationAPIs, but the __propertiesDefined__ mark keeps the property and the factory from being
// defined twice. The view's binding is requested through lazyGet when the property is read, not
// during bootstrap.
const char bootstrapScript[] = R"JS(/**
 * Titanium SDK
 * Copyright (c) 2026 by Velmora. All Rights Reserved.
 * Licensed under the terms of the Apache Public License.
 * Please see the LICENSE included with this distribution for details.
 *
 * Warning: This file is GENERATED, and should not be modified
 */
var bootstrap = kroll.NativeModule.require("bootstrap"),
	invoker = kroll.NativeModule.require("invoker"),
	Titanium = kroll.binding("Titanium").Titanium;

function moduleBootstrap(moduleBinding) {
	function lazyGet(object, binding, name, namespace) {
		return bootstrap.lazyGet(object, binding,
			name, namespace, moduleBinding.getBinding);
	}

	var module = moduleBinding.getBinding("com.velmora.ti.datacapture.core.VelmoraTitaniumDataCaptureCoreModule")["VelmoraTitaniumDataCaptureCore"];
	var invocationAPIs = module.invocationAPIs = [];
	module.apiName = "VelmoraTitaniumDataCaptureCore";

	function addInvocationAPI(module, moduleNamespace, namespace, api) {
		invocationAPIs.push({ namespace: namespace, api: api });
	}

	addInvocationAPI(module, "VelmoraTitaniumDataCaptureCore", "VelmoraTitaniumDataCaptureCore", "createTitaniumDataCaptureView");

	if (!("__propertiesDefined__" in module)) {
		Object.defineProperties(module, {
			"TitaniumDataCaptureView": {
				get: function() {
					var TitaniumDataCaptureView = lazyGet(this, "com.velmora.ti.datacapture.core.ui.TitaniumDataCaptureViewProxy", "TitaniumDataCaptureView", "TitaniumDataCaptureView");
					return TitaniumDataCaptureView;
				},
				configurable: true
			}
		});
		module.constructor.prototype.createTitaniumDataCaptureView = function() {
			return new module["TitaniumDataCaptureView"](arguments);
		};
	}
	module.__propertiesDefined__ = true;
	return module;
}
exports.bootstrap = moduleBootstrap;
)JS";

// sizeof counts the closing NUL, hence the minus one: for "abc" it gives 4 and the length is 3. It
// has to be computed here, where the array's size is known; the header declares the array without
// one.
const std::size_t bootstrapScriptLength = sizeof(bootstrapScript) - 1;

}  // namespace bindings
}  // namespace titanium
