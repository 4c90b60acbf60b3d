package com.velmora.ti.datacapture.core;

import org.appcelerator.kroll.KrollFunction;
import org.appcelerator.kroll.KrollModule;

/**
 * The module class as the benchmark sees it: every method does the least
 * work that gives a result of the right shape (the string it was given, a
 * constant, the number it was given), so that what is timed is the native
 * call path and not Java. Placed before the real module class on the class
 * path.
 */
public class VelmoraTitaniumDataCaptureCoreModule extends KrollModule {
  // 64 bytes of ASCII JSON, the size of a typical settings answer.
  private static final String DEFAULTS =
      "{\"camera\":{\"zoom\":1.000,\"torch\":false},\"feedback\":{\"beep\":true}}";
  private static final String VERSION = "7.1.0";

  public VelmoraTitaniumDataCaptureCoreModule() {}

  public void emitFeedback(String json, KrollFunction callback) {}

  public String getViewPointForFramePoint(String json, KrollFunction callback) {
    return json;
  }

  public String getCurrentCameraState(String json, KrollFunction callback) {
    return json;
  }

  public Boolean isTorchAvailable(String json, KrollFunction callback) {
    return Boolean.TRUE;
  }

  public void createContextFromJson(String json, KrollFunction callback) {}

  /**
   * Hands the callback to a thread of the module's, which answers it at once
   * with the time it sent the answer (System.nanoTime, the monotonic clock).
   */
  public void updateContextFromJson(String json, KrollFunction callback) {
    ANSWERER.asked.offer(callback);
  }

  private static final Answerer ANSWERER = new Answerer();

  /** A daemon that answers each callback it is handed, one at a time. */
  private static final class Answerer extends Thread {
    final java.util.concurrent.LinkedBlockingQueue<KrollFunction> asked =
        new java.util.concurrent.LinkedBlockingQueue<>();

    Answerer() {
      super("ti-bench answerer");
      setDaemon(true);
      start();
    }

    @Override
    public void run() {
      try {
        while (true) {
          KrollFunction callback = asked.take();
          callback.callAsync(new Object[] {(double) System.nanoTime()});
        }
      } catch (InterruptedException e) {
        // the process ends
      }
    }
  }

  public String getViewQuadrilateralForFrameQuadrilateral(String json, KrollFunction callback) {
    return json;
  }

  public String defaults() {
    return DEFAULTS;
  }

  public String getOpenSourceSoftwareLicenseInfo() {
    return DEFAULTS;
  }

  public String getDataCaptureVersion() {
    return VERSION;
  }

  public double selectZoomLevel(double level) {
    return level;
  }
}
