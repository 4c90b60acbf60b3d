// Marks the library's external interfaces. Everything else is hidden, and the
// linker version script (exports.map) keeps the dynamic symbol table to these.
#pragma once

#define TI_MODULE_EXPORT __attribute__((visibility("default")))
