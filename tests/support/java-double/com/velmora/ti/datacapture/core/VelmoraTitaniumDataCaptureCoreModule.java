package com.velmora.ti.datacapture.core;

import java.util.ArrayList;
import java.util.List;
import org.appcelerator.kroll.KrollFunction;
import org.appcelerator.kroll.KrollModule;
import com.velmora.ti.datacapture.core.ui.TitaniumDataCaptureViewProxy;

/**
 * Test double of the module class: records every call with its exact
 * arguments and answers the way the test asks (echo, null, throw). The tests
 * steer it through its static methods over JNI.
 */
public class VelmoraTitaniumDataCaptureCoreModule extends KrollModule {
  private static final List<String> calls = new ArrayList<>();
  private static String mode = "answer";
  private static int created;
  // Module objects are numbered from the one made last before reset(): the
  // tests' own module object is #1.
  private static int baseline;
  private static KrollFunction lastCallback;

  private final int id;

  public VelmoraTitaniumDataCaptureCoreModule() {
    id = ++created;
  }

  // --- steering -------------------------------------------------------------

  /** "answer" (default), "null" (return null), "throw", "callback" (call it back first). */
  public static void setMode(String newMode) {
    mode = newMode;
  }

  public static void reset() {
    baseline = created - 1;
    TitaniumDataCaptureViewProxy.resetCount();
    calls.clear();
    mode = "answer";
    lastCallback = null;
  }

  /** The calls recorded since the last take, one per line. */
  public static String takeCalls() {
    String joined = String.join("\n", calls);
    calls.clear();
    return joined;
  }

  /** Module objects made since the one current at reset(), that one included. */
  public static int created() {
    return created - baseline;
  }

  /** Calls the last callback received, as Java code would later on. */
  public static Object callLastCallback(String value) {
    return lastCallback == null ? "no callback" : lastCallback.call(new Object[] {value});
  }

  // --- the module's methods -------------------------------------------------

  public void emitFeedback(String json, KrollFunction callback) {
    answer("emitFeedback", json, callback);
  }

  public String getViewPointForFramePoint(String json, KrollFunction callback) {
    return answer("getViewPointForFramePoint", json, callback);
  }

  public String getCurrentCameraState(String json, KrollFunction callback) {
    return answer("getCurrentCameraState", json, callback);
  }

  public Boolean isTorchAvailable(String json, KrollFunction callback) {
    String answer = answer("isTorchAvailable", json, callback);
    return answer == null ? null : Boolean.valueOf(json != null && json.contains("torch"));
  }

  public void createContextFromJson(String json, KrollFunction callback) {
    answer("createContextFromJson", json, callback);
  }

  public void updateContextFromJson(String json, KrollFunction callback) {
    answer("updateContextFromJson", json, callback);
  }

  public String getViewQuadrilateralForFrameQuadrilateral(String json, KrollFunction callback) {
    return answer("getViewQuadrilateralForFrameQuadrilateral", json, callback);
  }

  public String defaults() {
    return answer("defaults");
  }

  public String getOpenSourceSoftwareLicenseInfo() {
    return answer("getOpenSourceSoftwareLicenseInfo");
  }

  public String getDataCaptureVersion() {
    return answer("getDataCaptureVersion");
  }

  public double selectZoomLevel(double level) {
    calls.add("selectZoomLevel#" + (id - baseline) + "(" + describe(level) + ")");
    if (mode.equals("throw")) {
      throw new IllegalStateException("selectZoomLevel failed");
    }
    return level * 2;
  }

  // --- helpers ---------------------------------------------------------------

  private String answer(String method, String json, KrollFunction callback) {
    calls.add(method + "#" + (id - baseline) + "(" + quote(json) + ", " + describe(callback) + ")");
    if (callback != null) {
      lastCallback = callback;
    }
    return respond(method + ":" + json, callback, method);
  }

  private String answer(String method) {
    calls.add(method + "#" + (id - baseline) + "()");
    return respond(method + "#" + (id - baseline), null, method);
  }

  private String respond(String answer, KrollFunction callback, String method) {
    switch (mode) {
      case "null":
        return null;
      case "throw":
        throw new IllegalStateException(method + " failed");
      case "callback":
        if (callback != null) {
          Object back = callback.call(new Object[] {method, 42});
          return answer + "|" + back;
        }
        return answer;
      default:
        return answer;
    }
  }

  private static String describe(KrollFunction callback) {
    return callback == null ? "null" : "KrollFunction";
  }

  private static String describe(double value) {
    if (Double.isNaN(value)) {
      return "NaN";
    }
    return Double.toString(value);
  }

  /** The string's UTF-16 units, printable: ASCII as is, the rest as \\uXXXX. */
  static String quote(String s) {
    if (s == null) {
      return "null";
    }
    StringBuilder out = new StringBuilder("\"");
    for (int i = 0; i < s.length(); i++) {
      char c = s.charAt(i);
      if (c >= 0x20 && c < 0x7f && c != '\\' && c != '"') {
        out.append(c);
      } else {
        out.append(String.format("\\u%04x", (int) c));
      }
    }
    return out.append('"').toString();
  }
}
