package com.velmora.ti.datacapture.core;

/** Loads the module's native library and lets it register its bindings. */
public final class TiModuleBootstrap {
  private static boolean loaded;

  private TiModuleBootstrap() {}

  private static native void nativeBootstrap();

  /** What the application runs once at start; running it again is harmless. */
  public static synchronized void start() {
    if (!loaded) {
      System.loadLibrary("com.velmora.ti.datacapture.core");
      loaded = true;
    }
    nativeBootstrap();
  }
}
