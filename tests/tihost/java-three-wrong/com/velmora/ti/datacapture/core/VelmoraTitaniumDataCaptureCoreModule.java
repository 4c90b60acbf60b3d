package com.velmora.ti.datacapture.core;

import org.appcelerator.kroll.KrollFunction;
import org.appcelerator.kroll.KrollModule;

/**
 * A module class with three declarations the library cannot use, as a
 * newcomer writes them: an int where a double is looked up, a static method
 * where an instance method is, and a method left out that no script of the
 * tests calls. Everything else is as it must be.
 */
public class VelmoraTitaniumDataCaptureCoreModule extends KrollModule {
  public VelmoraTitaniumDataCaptureCoreModule() {}

  public void emitFeedback(String json, KrollFunction callback) {}

  public static String defaults() {
    return "{}";
  }

  public String getViewPointForFramePoint(String json, KrollFunction callback) {
    return "{}";
  }

  public String getCurrentCameraState(String json, KrollFunction callback) {
    return "on";
  }

  public Boolean isTorchAvailable(String json, KrollFunction callback) {
    return Boolean.TRUE;
  }

  public void createContextFromJson(String json, KrollFunction callback) {}

  public void updateContextFromJson(String json, KrollFunction callback) {}

  public String getViewQuadrilateralForFrameQuadrilateral(String json, KrollFunction callback) {
    return "{}";
  }

  public int selectZoomLevel(int level) {
    return level;
  }

  public String getDataCaptureVersion() {
    return "three-wrong";
  }
}
