// ti-host --test: a module's JavaScript tests, each file in a process of its
// own, reported as Node's test runner reports them.
#pragma once

#include <v8.h>

#include <string>

#include "Options.h"

namespace tihost {

// The runner's side, on the JavaScript thread with the JVM up: finds the
// files, runs each in a ti-host of its own and prints what they report with
// the chosen reporter. Returns the run's exit status.
int runTests(const Options& options);

// The test file's side: when this process is one the runner started, puts
// on the global object the channel node:test reports through (and the
// file's settings); does nothing otherwise. False with an exception pending
// when V8 refuses.
bool installTestChannel(v8::Local<v8::Context> context);

}  // namespace tihost
