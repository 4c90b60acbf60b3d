#include "jni/ThrownThroughJava.h"

#include <cstddef>
#include <deque>

#include "base/JavaTypes.h"

namespace titanium {
namespace host {
namespace internal {

namespace {

// A JavaScript exception on its way through Java, kept so that the same
// value, with its own stack, is thrown again when the KrollException that
// carries it reaches JavaScript. Only the latest few are kept: Java may
// catch a KrollException and never hand it back. The JavaScript thread only.
constexpr std::size_t kKeptThrown = 64;
struct KeptThrown {
  std::int64_t id;
  v8::Global<v8::Value> value;
};
std::deque<KeptThrown>& keptThrown() {
  static std::deque<KeptThrown>* kept = new std::deque<KeptThrown>;
  return *kept;
}
std::int64_t gLastThrownId = 0;

}  // namespace

std::int64_t keepThrownThroughJava(v8::Isolate* isolate, v8::Local<v8::Value> exception) {
  std::deque<KeptThrown>& kept = keptThrown();
  if (kept.size() == kKeptThrown) kept.pop_front();
  kept.push_back({++gLastThrownId, v8::Global<v8::Value>(isolate, exception)});
  return gLastThrownId;
}

bool takeThrownThroughJava(v8::Isolate* isolate, JNIEnv* env, jthrowable throwable,
                           v8::Local<v8::Value>* original) {
  const JavaTypes& types = javaTypes();
  if (types.krollException == nullptr || !env->IsInstanceOf(throwable, types.krollException)) {
    return false;
  }
  const jlong id = env->GetLongField(throwable, types.krollExceptionJsException);
  if (id == 0) return false;
  std::deque<KeptThrown>& kept = keptThrown();
  for (auto at = kept.begin(); at != kept.end(); ++at) {
    if (at->id == id) {
      *original = at->value.Get(isolate);
      kept.erase(at);
      return true;
    }
  }
  return false;
}

void forgetThrownThroughJava() { keptThrown().clear(); }

}  // namespace internal
}  // namespace host
}  // namespace titanium
