// What an ended host Runtime may leave behind: nothing. Checked after every
// test and after every fuzz run.
#pragma once

#include <string>
#include <vector>

namespace titanium {
namespace testing {

// One sentence for each kind of thing that outlived the last Runtime: native
// proxies, JavaScript functions held for Java, Java objects handed out by
// getJavaObject and never handed back and, when a baseline (>= 0) is
// given, global references beyond it. Empty when nothing did.
std::vector<std::string> leftBehindByRuntime(long globalReferenceBaseline = -1);

// The local-reference leaks ti-jnicheck (tests/jnicheck) found since the last
// call, one sentence each, after judging the frames still open on the calling
// thread, on which no library code may be running. Empty when the JVM runs
// without the agent.
std::vector<std::string> localReferenceLeaks();

// The global and weak global references made in frames of the library
// (directly or by the runtime for it) that are not deleted yet, as
// ti-jnicheck counts them; -1 without the agent.
long libraryGlobalReferences();

// How many method ids (GetMethodID, GetStaticMethodID) frames of the library
// have looked up so far in this process, as ti-jnicheck counts them; -1
// without the agent.
long libraryMethodLookups();

}  // namespace testing
}  // namespace titanium
