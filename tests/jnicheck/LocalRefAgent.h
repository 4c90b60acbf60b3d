// ti-jnicheck: a JVMTI agent that fails a test when one of the module
// library's entry points returns holding JNI local references it made and did
// not delete. This header says how it counts and what the tests call; its
// parts: LibraryCode (where the library's code is), ElfSymbols (naming an
// entry point), StackWalk (finding a call's library frame, and the cache of
// walks), Frames (the frames of each thread and the judgement), JniTable (the
// JNI function table) and Jvmti (the agent's events). Every test's JVM loads it next to -Xcheck:jni
// (-agentpath:libti-jnicheck.so): the test executables, the ti-host cases and
// the fuzzer. It does not depend on what the JDK's own checks print, which
// differs from one JDK 17 update to the next.
//
// What it sees. At VM init the agent puts its own JNI function table in front
// of the JVM's (SetJNIFunctionTable, in front of -Xcheck:jni's). The functions
// that make a local reference (FindClass, NewStringUTF, CallObjectMethodA,
// NewObject, NewLocalRef, ExceptionOccurred, GetObjectArrayElement, ...),
// DeleteLocalRef, PushLocalFrame/PopLocalFrame and the global reference
// functions are followed; the others pass straight through.
//
// Whose frame a reference is. A library entry point is entered by code the
// agent never sees (V8 calls the callbacks, the host runtime the bind and
// dispose functions, the JVM nativeBootstrap), so the frame is found from the
// stack when a reference is made: the agent unwinds from the JNI call upward
// (_Unwind_Backtrace) and takes the innermost run of frames whose code lies
// in libcom.velmora.ti.datacapture.core.so (matched by file name, so that the
// fuzzer's instrumented copy and the leak probe count too). The walk has no
// limit on frames: the runtime's conversions recurse a few hundred frames
// below the library's frame (two or so per level of a value, to their depth
// limit), and what they make there is the library's. Where the library is
// is read again at any JNI call while it is not known yet, so a reference it
// makes before any of its native methods is bound counts too. The outermost
// frame of that run is the entry point; its stack address and its function
// identify the frame. So a reference the host runtime makes for the library
// (a string conversion, the KrollFunction made for a callback) is the
// library's, as on a device, where it fills the same local reference table;
// one made by Java's natives, by the runtime's own callbacks or by the test
// has no library frame above it and is nobody's. Each reference is then
// followed by its value: DeleteLocalRef takes it off the frame that made it,
// whoever deletes it and without a walk, and PopLocalFrame releases every
// reference made since the matching push (and gives the kept one to the
// frame that pushed).
//
// When a frame ends. A frame has returned when a JNI call is made in a
// library frame shallower than it, or in another function's frame at its
// stack address; when a JNI call made outside the library walks up past its
// stack address without meeting the library (the thread has left the
// library: the JS thread's next runtime call, the test's next check); when
// the Java call that it was entered inside returns (the
// agent brackets every JNI function that can run Java: Call*Method*,
// NewObject*, FindClass, the id lookups that initialise classes, ThrowNew,
// ExceptionDescribe; frames entered from Java, through the runtime and V8,
// nest inside such a call and end with it, and the frame that made the call
// stays open across it); at a checkpoint, where the test says that no library
// frame runs on its thread (TiJniCheck_checkpoint, after every test and every
// fuzz program); when the thread ends. A thread that ends inside Java calls
// (System.exit) is still inside the library frames that made them, which
// never return and hold what they hold for the call: those are not judged,
// every other frame of the thread is (the agent notes which library frame,
// if any, makes each Java call). A walk that meets no library frame and
// stops below a frame's stack address ends nothing: the unwinder stops at
// code without unwind tables (V8's builtins, the JVM's stubs), so such a
// call can lie inside a library frame that called into V8. Calls of one entry point back to back from one stack
// address, with nothing made in between outside the library, are one frame
// to the agent: the count it gives is theirs together (a test calling a
// leaking member 300 times in a loop is told of 300 references).
//
// The judgement. A frame that ends holding references it made fails:
//   ti-jnicheck: local reference leak: <entry point> returned holding <N>
//   local reference(s) more than it was given (made by <JNI functions>)
// on stderr, in one line (the tests' output patterns fail on "local reference
// leak"), and the sentence goes to the next checkpoint, which the test
// support turns into a test failure. TiJniCheck_libraryGlobalReferences
// counts the global references made in library frames and not deleted yet.
//
// TiJniCheck_libraryMethodLookups counts the method id lookups made in
// library frames, so that a test can tell that each id is looked up once.
//
// What it costs: a stack walk of a few frames for a JNI call made from a
// call site and stack address not seen before, a few reads of stack slots
// for one seen before (RememberedWalk says why that is the same walk),
// nothing for a delete.
//
// Limits of the method (what a stack walk cannot tell; agent_cases tests the
// rest: a leak made deep below the library's frame, one made before any of
// the library's native methods is bound, a thread that leaves the library
// holding a leak and then ends inside System.exit):
// - A tail call removes the caller's frame: while an entry point that ends
//   in a tail call into the runtime (or V8) runs there, no library frame is
//   on the stack, so what the runtime makes for it then is nobody's.
// - A frame's end is seen only at a JNI call of its thread, at the end of the
//   Java call it runs in, at a checkpoint or at the thread's end: a thread
//   that leaves the library and then makes no JNI call and never ends (an
//   idle thread at process exit) is not judged, and the count of one entry
//   point called back to back with no JNI call between is their sum.
// - A reference made below code without unwind tables (a library frame that
//   called V8, which called the runtime) has no library frame the walk can
//   reach, and is nobody's.

#pragma once

extern "C" {

// No library frame runs on the calling thread now: judges its open frames,
// then hands every failure found since the last checkpoint (on any thread) to
// `each`. Yields their number.
[[gnu::visibility("default")]] int TiJniCheck_checkpoint(void (*each)(const char* report,
                                                                      void* context),
                                                         void* context);

// How many global and weak global references made in library frames are not
// deleted yet.
[[gnu::visibility("default")]] long TiJniCheck_libraryGlobalReferences();

// How many times, so far, library frames have looked up a method id
// (GetMethodID, GetStaticMethodID), on any thread.
[[gnu::visibility("default")]] long TiJniCheck_libraryMethodLookups();

}  // extern "C"
