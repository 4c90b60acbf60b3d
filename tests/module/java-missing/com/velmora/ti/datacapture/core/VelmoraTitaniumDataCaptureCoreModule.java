package com.velmora.ti.datacapture.core;

import org.appcelerator.kroll.KrollFunction;
import org.appcelerator.kroll.KrollModule;

/**
 * A module class that lacks some methods and has others with the wrong
 * signature, as an app built against another module version would.
 */
public class VelmoraTitaniumDataCaptureCoreModule extends KrollModule {
  public VelmoraTitaniumDataCaptureCoreModule() {}

  /** Wrong signature: no callback parameter. */
  public void emitFeedback(String json) {}

  /** Wrong return type. */
  public float selectZoomLevel(double level) {
    return (float) level;
  }

  public String getCurrentCameraState(String json, KrollFunction callback) {
    return "present";
  }

  public String getOpenSourceSoftwareLicenseInfo() {
    return "present";
  }
}
