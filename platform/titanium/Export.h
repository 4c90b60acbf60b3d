// Visibility of the runtime's classes. The runtime (libkroll-v8.so) exports
// them; code that includes these headers is built with hidden visibility by
// default and must still refer to the runtime's definitions.
#pragma once

#define TITANIUM_RUNTIME_API __attribute__((visibility("default")))
