package com.velmora.ti.datacapture.core;

import java.util.HashMap;
import java.util.Locale;
import java.util.Map;
import org.appcelerator.kroll.KrollFunction;
import org.appcelerator.kroll.KrollModule;

/**
 * A stand-in for the data capture module: deterministic answers computed from
 * the JSON it is given. Frame coordinates map to view coordinates through the
 * context's "scale" (1 until a context sets it); callbacks are answered
 * through callAsync, as the real module answers from its worker threads.
 */
public class VelmoraTitaniumDataCaptureCoreModule extends KrollModule {
  private static final String VERSION = "6.28.0";

  private String contextJson;
  private double scale = 1.0;
  private final Map<String, String> cameraStates = new HashMap<>();
  private int feedbackCount;

  public VelmoraTitaniumDataCaptureCoreModule() {
    cameraStates.put("worldFacing", "off");
    cameraStates.put("userFacing", "off");
  }

  public void emitFeedback(String json, KrollFunction callback) {
    feedbackCount++;
    String feedback = stringField(json, "type", "default");
    answer(callback, "{\"emitted\":\"" + feedback + "\",\"count\":" + feedbackCount + "}");
  }

  public String getViewPointForFramePoint(String json, KrollFunction callback) {
    String point = "{\"x\":" + format(numberField(json, "x") * scale)
        + ",\"y\":" + format(numberField(json, "y") * scale) + "}";
    answer(callback, point);
    return point;
  }

  public String getCurrentCameraState(String json, KrollFunction callback) {
    String position = stringField(json, "position", "worldFacing");
    String state = cameraStates.getOrDefault(position, "off");
    answer(callback, state);
    return state;
  }

  public Boolean isTorchAvailable(String json, KrollFunction callback) {
    if (json == null) return null;
    Boolean available = "worldFacing".equals(stringField(json, "position", "worldFacing"));
    answer(callback, available);
    return available;
  }

  public void createContextFromJson(String json, KrollFunction callback) {
    if (json == null) throw new IllegalArgumentException("context JSON is null");
    contextJson = json;
    applyContext(this, json);
    answer(callback, "{\"created\":true}");
  }

  public void updateContextFromJson(String json, KrollFunction callback) {
    if (contextJson == null) throw new IllegalStateException("no context: create one first");
    contextJson = json;
    applyContext(this, json);
    answer(callback, "{\"updated\":true}");
  }

  public String getViewQuadrilateralForFrameQuadrilateral(String json, KrollFunction callback) {
    String[] corners = {"topLeft", "topRight", "bottomRight", "bottomLeft"};
    StringBuilder out = new StringBuilder("{");
    for (int i = 0; i < corners.length; i++) {
      String corner = objectField(json, corners[i]);
      if (i > 0) out.append(',');
      out.append('"').append(corners[i]).append("\":{\"x\":")
          .append(format(numberField(corner, "x") * scale)).append(",\"y\":")
          .append(format(numberField(corner, "y") * scale)).append('}');
    }
    String quadrilateral = out.append('}').toString();
    answer(callback, quadrilateral);
    return quadrilateral;
  }

  public String defaults() {
    return "{\"Version\":\"" + VERSION + "\",\"Camera\":{\"defaultPosition\":\"worldFacing\","
        + "\"availablePositions\":[\"worldFacing\",\"userFacing\"]}}";
  }

  public String getOpenSourceSoftwareLicenseInfo() {
    return "Demo data capture module " + VERSION + ": no third-party software included.";
  }

  public String getDataCaptureVersion() {
    return VERSION;
  }

  /** The zoom factor the camera can do nearest to {@code requested}: 1..8 in steps of 0.5. */
  public double selectZoomLevel(double requested) {
    if (Double.isNaN(requested)) throw new IllegalArgumentException("zoom level is NaN");
    double clamped = Math.max(1.0, Math.min(8.0, requested));
    return Math.round(clamped * 2.0) / 2.0;
  }

  // Static so that the instance methods are exactly the module's API.
  private static void applyContext(VelmoraTitaniumDataCaptureCoreModule module, String json) {
    if (json.contains("\"scale\"")) module.scale = numberField(json, "scale");
    String position = stringField(json, "cameraPosition", null);
    if (position != null) {
      module.cameraStates.put(position, stringField(json, "cameraState", "on"));
    }
  }

  private static void answer(KrollFunction callback, Object result) {
    if (callback != null) callback.callAsync(new Object[] {result});
  }

  private static String format(double value) {
    return value == Math.rint(value) && Math.abs(value) < 1e15
        ? Long.toString((long) value)
        : String.format(Locale.ROOT, "%s", value);
  }

  // Just enough JSON for flat fields: "key": value.
  private static int valueStart(String json, String key) {
    if (json == null) return -1;
    int at = json.indexOf("\"" + key + "\"");
    if (at < 0) return -1;
    int colon = json.indexOf(':', at + key.length() + 2);
    if (colon < 0) return -1;
    int start = colon + 1;
    while (start < json.length() && Character.isWhitespace(json.charAt(start))) start++;
    return start;
  }

  private static double numberField(String json, String key) {
    int start = valueStart(json, key);
    if (start < 0) return 0.0;
    int end = start;
    while (end < json.length() && "+-0123456789.eE".indexOf(json.charAt(end)) >= 0) end++;
    try {
      return Double.parseDouble(json.substring(start, end));
    } catch (NumberFormatException e) {
      throw new IllegalArgumentException("\"" + key + "\" is not a number in " + json, e);
    }
  }

  private static String stringField(String json, String key, String fallback) {
    int start = valueStart(json, key);
    if (start < 0 || start >= json.length() || json.charAt(start) != '"') return fallback;
    int end = json.indexOf('"', start + 1);
    return end < 0 ? fallback : json.substring(start + 1, end);
  }

  private static String objectField(String json, String key) {
    int start = valueStart(json, key);
    if (start < 0 || start >= json.length() || json.charAt(start) != '{') return null;
    int end = json.indexOf('}', start);
    return end < 0 ? null : json.substring(start, end + 1);
  }
}
