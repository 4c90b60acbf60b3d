#include "Report.h"

#include <cstdio>

#include "AppGlobals.h"
#include "Options.h"

namespace tihost {

int setupError(const std::string& sentence) {
  std::fflush(stdout);
  std::fprintf(stderr, "ti-host: %s\n", sentence.c_str());
  printUsage(stderr);
  return kExitSetupError;
}

std::string describeException(v8::Isolate* isolate,
                              v8::Local<v8::Context> context,
                              const v8::TryCatch& tryCatch,
                              std::string* where) {
  v8::HandleScope scope(isolate);
  where->clear();
  v8::Local<v8::Message> message = tryCatch.Message();
  if (!message.IsEmpty()) {
    v8::String::Utf8Value file(isolate, message->GetScriptResourceName());
    const int line = message->GetLineNumber(context).FromMaybe(0);
    if (*file != nullptr && line > 0) {
      *where = std::string(*file) + ":" + std::to_string(line);
    }
  }

  v8::Local<v8::Value> exception = tryCatch.Exception();
  if (exception.IsEmpty()) return "<no exception value>";
  if (exception->IsObject()) {
    // Reading `stack` may run a getter of the script's; its own throw is
    // dropped and the value shown through String(value) instead.
    v8::TryCatch inner(isolate);
    v8::Local<v8::Value> stack;
    if (exception.As<v8::Object>()
            ->Get(context, v8::String::NewFromUtf8Literal(isolate, "stack"))
            .ToLocal(&stack) &&
        stack->IsString() && stack.As<v8::String>()->Length() > 0) {
      return displayText(isolate, context, stack);
    }
  }
  return displayText(isolate, context, exception);
}

int reportUncaught(v8::Isolate* isolate, v8::Local<v8::Context> context,
                   const v8::TryCatch& tryCatch) {
  std::string where;
  const std::string text = describeException(isolate, context, tryCatch, &where);
  std::fflush(stdout);
  if (where.empty()) {
    std::fprintf(stderr, "ti-host: uncaught exception:\n%s\n", text.c_str());
  } else {
    std::fprintf(stderr, "ti-host: uncaught exception at %s:\n%s\n",
                 where.c_str(), text.c_str());
  }
  return kExitScriptFailed;
}

}  // namespace tihost
