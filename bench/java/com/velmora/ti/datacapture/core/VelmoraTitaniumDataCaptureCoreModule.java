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

  public void updateContextFromJson(String json, KrollFunction callback) {}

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
