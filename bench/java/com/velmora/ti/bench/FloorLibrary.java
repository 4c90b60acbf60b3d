package com.velmora.ti.bench;

/**
 * The floor of the module's start: loading a JNI library that holds one
 * native method which does nothing (and needs the libraries the module's
 * library needs), and calling that method, the way TiModuleBootstrap loads
 * the module's library and calls nativeBootstrap.
 */
public final class FloorLibrary {
  private FloorLibrary() {}

  public static void start() {
    System.loadLibrary("ti-bench-floor");
    nativeNothing();
  }

  private static native void nativeNothing();
}
