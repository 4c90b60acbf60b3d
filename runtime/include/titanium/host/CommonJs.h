// The app's CommonJS modules (runtime/js/modules.js): the main script and
// every file it requires get `module`, `exports`, `require`, `__filename`
// and `__dirname`, resolved as Titanium resolves them (relative ids from
// the requiring file; '/' and bare ids under the app's root, Titanium's
// Resources/; node_modules; .js and .json; a folder's package.json "main"
// or index.js), with one cache by real path and cycles as Node's. Built-in
// ids (`util`, `node:util`, ...) are the rows of one table in modules.js,
// each served by an embedded script.
#pragma once

#include <v8.h>

#include <functional>
#include <string>

#include "titanium/Export.h"
#include "titanium/host/Runtime.h"

namespace titanium {
namespace host {

class TITANIUM_RUNTIME_API CommonJs {
 public:
  // The folder that '/' ids and bare ids resolve against (an absolute
  // path); "/" until set.
  static void setAppRoot(Runtime& runtime, const std::string& folder);

  // `require(id)` answers with `exports` in every module, before any file
  // or built-in of that id.
  static void provide(Runtime& runtime, const std::string& id, v8::Local<v8::Value> exports);

  // The exports of the built-in module `id` ("node:test", or one the
  // built-in modules share among themselves, "internal/test/reporters"),
  // made once per runtime. On failure an exception is left thrown.
  static v8::MaybeLocal<v8::Value> requireBuiltin(Runtime& runtime, const std::string& id);

  // Runs `source` as the main module `filename` (an absolute path, or a
  // name such as "<stdin>") in `folder`, which its relative ids resolve
  // against. `beforeBody` runs once the module is set up, after the last
  // of the loader's own JavaScript and before the source is compiled and
  // run (where a debugger's pause on the first statement belongs); when it
  // answers false nothing more runs, and the result is empty with no
  // exception. On failure an exception is left thrown in the isolate.
  static v8::MaybeLocal<v8::Value> runMain(Runtime& runtime, const std::string& source,
                                           const std::string& filename, const std::string& folder,
                                           const std::function<bool()>& beforeBody = nullptr);
};

}  // namespace host
}  // namespace titanium
