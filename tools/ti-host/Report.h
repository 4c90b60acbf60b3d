// How ti-host tells the user what went wrong.
#pragma once

#include <v8.h>

#include <string>

#include "titanium/host/EventLoop.h"
#include "titanium/host/Runtime.h"

namespace tihost {

enum ExitStatus {
  kExitOk = 0,
  kExitScriptFailed = 1,  // uncaught exception, endless callbacks
  kExitSetupError = 2,    // bad command line, missing script, JVM, classes
  kExitTimedOut = 124,    // --timeout reached, as timeout(1) says it
};

// Prints "ti-host: <sentence>" and the usage line to stderr; returns 2.
int setupError(const std::string& sentence);

// What `tryCatch` caught, as a person reads it: a thrown string as itself, an
// Error by its stack where it has one, anything else through String(value).
// `where` gets "file:line" of the throw when V8 knows it.
std::string describeException(v8::Isolate* isolate,
                              v8::Local<v8::Context> context,
                              const v8::TryCatch& tryCatch, std::string* where);

// A thrown value as describeException shows it: with, for an Error made
// from a Java exception, its Java stack trace (the host's frames folded).
std::string describeThrown(v8::Isolate* isolate, v8::Local<v8::Context> context,
                           v8::Local<v8::Value> value);
// The same without the Java stack trace.
std::string describeJsValue(v8::Isolate* isolate, v8::Local<v8::Context> context,
                            v8::Local<v8::Value> value);

// Prints the caught exception to stderr as uncaught; returns 1.
int reportUncaught(v8::Isolate* isolate, v8::Local<v8::Context> context,
                   const v8::TryCatch& tryCatch);

// Prints an exception the event loop found uncaught, the way an uncaught
// exception of the script is printed, naming where it came from.
void reportUncaughtIn(v8::Isolate* isolate, v8::Local<v8::Context> context,
                      const titanium::host::Uncaught& uncaught);

// Prints the callbacks Java sent that never ran; false when there were none.
bool reportLostCallbacks();

// Prints the oldest promise rejection that no handler took, the way an
// uncaught exception is printed; false when there is none.
bool reportUnhandledRejection(titanium::host::Runtime& runtime);

}  // namespace tihost
