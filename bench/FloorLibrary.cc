// The JNI library of the start-up floor (FloorLibrary.java): one native
// method that does nothing. It needs what the module's library needs
// (bench/CMakeLists.txt) and uses none of it.

#include <jni.h>

extern "C" JNIEXPORT void JNICALL Java_com_velmora_ti_bench_FloorLibrary_nativeNothing(JNIEnv*,
                                                                                      jclass) {}
