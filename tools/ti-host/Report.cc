#include "Report.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "AppGlobals.h"
#include "JavaSignatures.h"
#include "Options.h"

namespace tihost {

int setupError(const std::string& sentence) {
  // Flushed first so that, where both streams end up in one place, what was already printed to
  // stdout stands before the message.
  std::fflush(stdout);
  std::fprintf(stderr, "ti-host: %s\n", sentence.c_str());
  printUsage(stderr);
  return kExitSetupError;
}

namespace {

// The runtime's own scripts (its loader, its console) are named so; a
// report points past them, at the app's code that called them.
bool runtimeScript(const std::string& name) { return name.compare(0, 8, "ti-host:") == 0; }

// The first frame of the app's in an Error's stack: its file, line and
// column; false when there is none.
bool appFrameOf(v8::Isolate* isolate, v8::Local<v8::Context> context,
                v8::Local<v8::Value> exception, std::string* file, int* line, int* column) {
  if (!exception->IsNativeError()) return false;
  const std::string stack = describeJsValue(isolate, context, exception);
  std::size_t start = 0;
  while (start < stack.size()) {
    std::size_t end = stack.find('\n', start);
    if (end == std::string::npos) end = stack.size();
    const std::string text = stack.substr(start, end - start);
    start = end + 1;
    if (text.compare(0, 7, "    at ") != 0) continue;
    // "    at f (file:line:column)" or "    at file:line:column"
    std::string place = text.substr(7);
    if (!place.empty() && place.back() == ')') {
      const std::size_t open = place.rfind('(');
      if (open == std::string::npos) continue;
      place = place.substr(open + 1, place.size() - open - 2);
    }
    const std::size_t columnColon = place.rfind(':');
    if (columnColon == std::string::npos || columnColon == 0) continue;
    const std::size_t lineColon = place.rfind(':', columnColon - 1);
    if (lineColon == std::string::npos || place[0] != '/') continue;
    *file = place.substr(0, lineColon);
    *line = std::atoi(place.c_str() + lineColon + 1);
    *column = std::atoi(place.c_str() + columnColon + 1);
    return *line > 0 && *column > 0;
  }
  return false;
}

// "file:line" of the first frame of the app's in an Error's stack, or "".
std::string appPlaceOf(v8::Isolate* isolate, v8::Local<v8::Context> context,
                       v8::Local<v8::Value> exception) {
  std::string file;
  int line = 0, column = 0;
  if (!appFrameOf(isolate, context, exception, &file, &line, &column)) return std::string();
  return file + ":" + std::to_string(line);
}

// `source` and a caret under its column `start` (0-based), `width` wide.
std::string arrowUnder(const std::string& source, int start, int width) {
  if (start < 0 || static_cast<std::size_t>(start) > source.size()) return std::string();
  // Tabs kept as tabs, so that the caret stands under the place.
  std::string pad;
  for (int i = 0; i < start; ++i) pad += source[static_cast<std::size_t>(i)] == '\t' ? '\t' : ' ';
  return source + "\n" + pad + std::string(static_cast<std::size_t>(std::max(1, width)), '^') + "\n";
}

// Line `line` (1-based) of the file, read again from disk; false when it
// cannot be read or has no such line.
bool lineOfFile(const std::string& file, int line, std::string* text) {
  std::FILE* in = std::fopen(file.c_str(), "rb");
  if (in == nullptr) return false;
  int at = 1;
  int c;
  text->clear();
  while ((c = std::fgetc(in)) != EOF && at <= line) {
    if (c == '\n') {
      ++at;
    } else if (at == line && c != '\r') {
      text->push_back(static_cast<char>(c));
    }
  }
  std::fclose(in);
  return at >= line && (at > line || c == EOF);
}

}  // namespace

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
    if (*file != nullptr && runtimeScript(*file)) {
      *where = appPlaceOf(isolate, context, tryCatch.Exception());
    } else if (*file != nullptr && line > 0) {
      *where = std::string(*file) + ":" + std::to_string(line);
    }
  }

  v8::Local<v8::Value> exception = tryCatch.Exception();
  if (exception.IsEmpty()) return "<no exception value>";
  return describeThrown(isolate, context, exception);
}

namespace {

// Frames of the host's own Java (the runtime's classes, reflection) between
// the app's: folded into one line each run.
bool hostFrame(const std::string& line) {
  // Each prefix starts with "at " because the comparison below begins at that word, not after it.
  static const char* const kHost[] = {
      "at org.appcelerator.kroll.runtime.",
      "at java.base/jdk.internal.reflect.",
      "at java.base/java.lang.reflect.",
  };
  // Only the first "at " of the line is tried. In "\tat
  // java.base/java.lang.reflect.Method.invoke(...)" it is found at 1, past the tab, and the third
  // prefix matches from there.
  const std::size_t at = line.find("at ");
  if (at == std::string::npos) return false;
  for (const char* host : kHost) {
    if (line.compare(at, std::strlen(host), host) == 0) return true;
  }
  return false;
}

// A Java stack trace as printStackTrace writes it, with the host's frames
// folded.
std::string foldedJavaStack(const std::string& stack) {
  // `folded` counts the current run of host frames. An app frame or any other line ends the run:
  // the summary is written before that line and the count starts again. Two host frames between
  // app frames A and B give A, "... 2 frames of the host", B.
  std::string out;
  int folded = 0;
  std::size_t start = 0;
  while (start < stack.size()) {
    std::size_t end = stack.find('\n', start);
    if (end == std::string::npos) end = stack.size();
    const std::string line = stack.substr(start, end - start);
    start = end + 1;
    if (hostFrame(line)) {
      ++folded;
      continue;
    }
    if (folded > 0) {
      out += "\t... " + std::to_string(folded) + (folded == 1 ? " frame" : " frames") +
             " of the host\n";
      folded = 0;
    }
    out += line + "\n";
  }
  // A run that reaches the end of the trace has no later line to trigger its summary, so it is
  // written here.
  if (folded > 0) {
    out += "\t... " + std::to_string(folded) + (folded == 1 ? " frame" : " frames") +
           " of the host\n";
  }
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

// The Java stack trace an Error made from a Java exception carries, or "".
std::string javaStackOf(v8::Isolate* isolate, v8::Local<v8::Context> context,
                        v8::Local<v8::Value> value) {
  // Values that are no objects, such as a thrown string, cannot carry the property, and the cast
  // below is valid only for objects.
  if (!value->IsObject()) return std::string();
  // Reading `javaStack` can run a getter or a proxy trap of the script's. What that throws stays
  // in this TryCatch, and the value is then treated as having no Java stack.
  v8::TryCatch inner(isolate);
  v8::Local<v8::Value> stack;
  if (!value.As<v8::Object>()
           ->Get(context, v8::String::NewFromUtf8Literal(isolate, "javaStack"))
           .ToLocal(&stack) ||
      !stack->IsString()) {
    return std::string();
  }
  return foldedJavaStack(displayText(isolate, context, stack));
}

}  // namespace

std::string describeThrown(v8::Isolate* isolate, v8::Local<v8::Context> context,
                           v8::Local<v8::Value> value) {
  // Holds the handles made while reading the properties; the result is a std::string, so nothing
  // returned depends on this scope.
  v8::HandleScope scope(isolate);
  const std::string javaStack = javaStackOf(isolate, context, value);
  const std::string text = describeJsValue(isolate, context, value);
  return javaStack.empty() ? text : text + "\nJava stack trace:\n" + javaStack;
}

std::string describeJsValue(v8::Isolate* isolate, v8::Local<v8::Context> context,
                            v8::Local<v8::Value> value) {
  v8::HandleScope scope(isolate);
  if (value->IsObject()) {
    // Reading `stack` may run a getter of the script's; its own throw is
    // dropped and the value shown through String(value) instead.
    v8::TryCatch inner(isolate);
    v8::Local<v8::Value> stack;
    if (value.As<v8::Object>()
            ->Get(context, v8::String::NewFromUtf8Literal(isolate, "stack"))
            .ToLocal(&stack) &&
        stack->IsString() && stack.As<v8::String>()->Length() > 0) {
      // A `stack` that is missing, empty or no string does not get here and falls through to the
      // value's own text, so an object with stack = "" is not shown as a blank message.
      return displayText(isolate, context, stack);
    }
  }
  return displayText(isolate, context, value);
}

namespace {

// The source line of where `message` points and a caret under the place,
// as Node prints them above an uncaught exception; "" when V8 has no line
// there, or the line is the runtime's own.
std::string sourceArrow(v8::Isolate* isolate, v8::Local<v8::Context> context,
                        v8::Local<v8::Message> message) {
  if (message.IsEmpty()) return std::string();
  v8::HandleScope scope(isolate);
  v8::String::Utf8Value file(isolate, message->GetScriptResourceName());
  if (*file == nullptr || runtimeScript(*file)) return std::string();
  v8::Local<v8::String> line;
  if (!message->GetSourceLine(context).ToLocal(&line)) return std::string();
  const std::string source = displayText(isolate, context, line);
  const int start = message->GetStartColumn(context).FromMaybe(-1);
  const int end = message->GetEndColumn(context).FromMaybe(-1);
  return arrowUnder(source, start, end - start);
}

}  // namespace

int reportUncaught(v8::Isolate* isolate, v8::Local<v8::Context> context,
                   const v8::TryCatch& tryCatch) {
  std::string where;
  const std::string text = describeException(isolate, context, tryCatch, &where);
  const std::string arrow = sourceArrow(isolate, context, tryCatch.Message());
  std::fflush(stdout);
  if (where.empty()) {
    std::fprintf(stderr, "ti-host: uncaught exception:\n%s%s\n", arrow.c_str(), text.c_str());
  } else {
    std::fprintf(stderr, "ti-host: uncaught exception at %s:\n%s%s\n", where.c_str(),
                 arrow.c_str(), text.c_str());
  }
  const std::string hint = missingMethodHint(text);
  if (!hint.empty()) std::fprintf(stderr, "%s\n", hint.c_str());
  return kExitScriptFailed;
}

}  // namespace tihost

namespace tihost {

void reportUncaughtIn(v8::Isolate* isolate, v8::Local<v8::Context> context,
                      const titanium::host::Uncaught& uncaught) {
  v8::HandleScope scope(isolate);
  const std::string text = describeThrown(isolate, context, uncaught.exception);
  // Where the Error was made, read from the app's file: the loop keeps no
  // message of V8's for it.
  std::string arrow;
  std::string file, source;
  int line = 0, column = 0;
  if (appFrameOf(isolate, context, uncaught.exception, &file, &line, &column) &&
      lineOfFile(file, line, &source)) {
    arrow = arrowUnder(source, column - 1, 1);
  }
  const char* in = std::strcmp(uncaught.source, "timer") == 0       ? "in a timer"
                   : std::strcmp(uncaught.source, "callback") == 0  ? "in a callback"
                   : std::strcmp(uncaught.source, "microtask") == 0 ? "in a microtask"
                                                                    : "in a task of V8's";
  std::fflush(stdout);
  if (uncaught.where.empty()) {
    std::fprintf(stderr, "ti-host: uncaught exception %s:\n%s%s\n", in, arrow.c_str(),
                 text.c_str());
  } else {
    std::fprintf(stderr, "ti-host: uncaught exception %s at %s:\n%s%s\n", in,
                 uncaught.where.c_str(), arrow.c_str(), text.c_str());
  }
  const std::string hint = missingMethodHint(text);
  if (!hint.empty()) std::fprintf(stderr, "%s\n", hint.c_str());
}

bool reportLostCallbacks() {
  const auto lost = titanium::host::EventLoop::lostCallbacks();
  for (const auto& calls : lost) {
    const char* noun = calls.count == 1 ? "callback" : "callbacks";
    // A refused entry arrived too late to be queued; the others were accepted but the run ended
    // before their turn.
    if (calls.refused) {
      std::fprintf(stderr,
                   "ti-host: %ld %s from Java thread \"%s\" reached the runtime after it had "
                   "ended; what they carried was lost.\n",
                   calls.count, noun, calls.thread.c_str());
    } else {
      std::fprintf(stderr,
                   "ti-host: %ld %s from Java thread \"%s\" %s still queued when the run "
                   "ended and never ran.\n",
                   calls.count, noun, calls.thread.c_str(), calls.count == 1 ? "was" : "were");
    }
  }
  return !lost.empty();
}

// Reports at most one rejection for each call, and prints nothing when it returns false.
bool reportUnhandledRejection(titanium::host::Runtime& runtime) {
  v8::Isolate* isolate = runtime.isolate();
  // Must be open before the rejection is taken: the handle written to `reason` has to live until
  // describeThrown has read it.
  v8::HandleScope scope(isolate);
  v8::Local<v8::Value> reason;
  std::string where;
  if (!runtime.takeUnhandledRejection(&reason, &where)) return false;
  const std::string text = describeThrown(isolate, runtime.context(), reason);
  std::fflush(stdout);
  if (where.empty()) {
    std::fprintf(stderr, "ti-host: uncaught exception in a promise:\n%s\n", text.c_str());
  } else {
    std::fprintf(stderr, "ti-host: uncaught exception in a promise at %s:\n%s\n", where.c_str(),
                 text.c_str());
  }
  return true;
}

}  // namespace tihost
