// The JNI library of the start-up floor (FloorLibrary.java): one native
// method that does nothing.

#include <jni.h>

extern "C" JNIEXPORT void JNICALL Java_com_velmora_ti_bench_FloorLibrary_nativeNothing(JNIEnv*,
                                                                                      jclass) {}
