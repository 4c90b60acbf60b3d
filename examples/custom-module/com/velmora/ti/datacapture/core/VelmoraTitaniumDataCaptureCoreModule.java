package com.velmora.ti.datacapture.core;

import org.appcelerator.kroll.KrollFunction;
import org.appcelerator.kroll.KrollModule;

/**
 * A module of your own in place of the bundled demo: a fixed camera that
 * answers every call with a constant and calls callbacks at once, on the
 * JavaScript thread (KrollFunction.call), rather than later.
 *
 * The class keeps the demo's name, so that the module's library binds it;
 * ti-host's --classpath puts it before the bundled one. It needs a public
 * constructor without arguments and the methods the script calls, with
 * exactly these signatures.
 */
public class VelmoraTitaniumDataCaptureCoreModule extends KrollModule {
  private int calls;

  public VelmoraTitaniumDataCaptureCoreModule() {}

  public void emitFeedback(String json, KrollFunction callback) {
    answer(callback, "custom feedback for " + json);
  }

  public String getViewPointForFramePoint(String json, KrollFunction callback) {
    return answer(callback, "{\"x\":-1,\"y\":-1}");
  }

  public String getCurrentCameraState(String json, KrollFunction callback) {
    return answer(callback, "standby");
  }

  public Boolean isTorchAvailable(String json, KrollFunction callback) {
    answer(callback, "no torch on a fixed camera");
    return Boolean.FALSE;
  }

  public void createContextFromJson(String json, KrollFunction callback) {
    if (json == null) throw new IllegalArgumentException("the custom module needs a context");
    answer(callback, "custom context created");
  }

  public void updateContextFromJson(String json, KrollFunction callback) {
    if (json != null && !json.startsWith("{")) {
      // As a module's own parser fails: the module's exception, with the
      // parser's and the reader's inside as causes. JavaScript gets them as
      // the Error's cause and its cause's cause.
      throw new IllegalStateException("the context cannot be updated",
          new IllegalArgumentException("not a JSON object: " + json,
              new java.io.IOException("unexpected text at offset 0")));
    }
    answer(callback, "custom context updated");
  }

  public String getViewQuadrilateralForFrameQuadrilateral(String json, KrollFunction callback) {
    return answer(callback, "{}");
  }

  public String defaults() {
    return "{\"Camera\":{\"availablePositions\":[\"fixed\"]}}";
  }

  public String getOpenSourceSoftwareLicenseInfo() {
    return "custom module: all rights reserved";
  }

  public String getDataCaptureVersion() {
    return "custom-1.0";
  }

  public double selectZoomLevel(double requested) {
    return 1.0;  // a fixed lens
  }

  private String answer(KrollFunction callback, String result) {
    calls++;
    if (callback != null) callback.call(new Object[] {result + " (call " + calls + ")"});
    return result;
  }
}
