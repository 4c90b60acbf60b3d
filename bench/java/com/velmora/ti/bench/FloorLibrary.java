package com.velmora.ti.bench;

/**
 * The floor of the module's start: loading a JNI library that holds one
 * native method which does nothing (and needs the libraries the module's
 * library needs), and calling that method, the way TiModuleBootstrap loads
 * the module's library and calls nativeBootstrap. Shaped as TiModuleBootstrap
 * is, so that finding and initialising the class costs what finding that
 * class costs.
 */
public final class FloorLibrary {
  private static boolean loaded;

  private FloorLibrary() {}

  private static native void nativeNothing();

  public static synchronized void start() {
    if (!loaded) {
      System.loadLibrary("ti-bench-floor");
      loaded = true;
    }
    nativeNothing();
  }
}
