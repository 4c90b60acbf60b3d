package com.velmora.ti.datacapture.core;

import org.appcelerator.kroll.KrollModule;

/**
 * A user module written against another version of the module: it lacks
 * emitFeedback and isTorchAvailable, and declares selectZoomLevel with float.
 */
public class VelmoraTitaniumDataCaptureCoreModule extends KrollModule {
  public VelmoraTitaniumDataCaptureCoreModule() {}

  public float selectZoomLevel(float level) {
    return level;
  }

  public String getDataCaptureVersion() {
    return "old-1.0";
  }
}
