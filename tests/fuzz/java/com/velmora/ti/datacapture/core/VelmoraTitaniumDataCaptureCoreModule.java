package com.velmora.ti.datacapture.core;

import java.util.ArrayList;
import java.util.List;
import org.appcelerator.kroll.KrollFunction;
import org.appcelerator.kroll.KrollModule;

/**
 * The fuzzer's module class: every call takes the next letter of a script
 * that the fuzz input sets, and answers the way that letter says, with the
 * odd values and failures a real module may produce.
 *
 * <pre>
 *   a  a normal answer            n  null (NaN for a double)
 *   i  IllegalStateException      r  RuntimeException without a message
 *   o  AssertionError (an Error)  x  an exception whose toString() throws
 *   w  an exception with a huge, lone-surrogate message
 *   h  a huge string (Infinity)   u  lone surrogates (-0.0)
 *   z  a string with a NUL inside (the smallest double)
 *   e  the empty string (FALSE, -Double.MAX_VALUE)
 *   c  calls the callback now with odd arguments, catching what it throws
 *   C  calls the callback now and lets its KrollException through
 *   q  queues a call of the callback      k  keeps the callback
 *   p  calls every kept callback          g  System.gc()
 * </pre>
 */
public class VelmoraTitaniumDataCaptureCoreModule extends KrollModule {
  private static String script = "a";
  private static int position;
  private static final List<KrollFunction> kept = new ArrayList<>();
  private static int calls;

  public VelmoraTitaniumDataCaptureCoreModule() {}

  // --- steering ---------------------------------------------------------------

  public static void setScript(String letters) {
    script = letters == null || letters.isEmpty() ? "a" : letters;
    position = 0;
  }

  /** Forgets kept callbacks and counts; the script becomes "a". */
  public static void reset() {
    setScript("a");
    kept.clear();
    calls = 0;
  }

  public static int calls() {
    return calls;
  }

  private static char next() {
    calls++;
    char letter = script.charAt(position % script.length());
    position++;
    return letter;
  }

  /** Thrown by the 'x' letter: describing it fails. */
  static final class HostileException extends RuntimeException {
    private static final long serialVersionUID = 1L;

    HostileException() {
      super("hostile");
    }

    @Override
    public String toString() {
      throw new IllegalStateException("toString refused");
    }
  }

  private static RuntimeException failure(char letter, String method) {
    switch (letter) {
      case 'i':
        return new IllegalStateException(method + " failed");
      case 'r':
        return new RuntimeException((String) null);
      case 'x':
        return new HostileException();
      case 'w':
        return new IllegalArgumentException("\uD800" + "w".repeat(100_000) + "\uDFFF\u0000end");
      default:
        return null;
    }
  }

  /** Runs the letter's side effects; throws for the failing letters. */
  private static void act(char letter, String method, KrollFunction callback) {
    RuntimeException thrown = failure(letter, method);
    if (thrown != null) {
      throw thrown;
    }
    if (letter == 'o') {
      throw new AssertionError(method + " asserted");
    }
    if (letter == 'g') {
      System.gc();
    }
    if (callback == null) {
      return;
    }
    Object[] odd = {null, method, 1.5, "\uD800", new Object[] {Boolean.TRUE, null, "x"}, 7};
    switch (letter) {
      case 'c':
        try {
          callback.call(odd);
        } catch (RuntimeException e) {
          // what a careful module does with a failing callback
        }
        break;
      case 'C':
        callback.call(odd);
        break;
      case 'q':
        callback.callAsync(odd);
        break;
      case 'k':
        if (kept.size() < 16) {
          kept.add(callback);
        }
        break;
      default:
        break;
    }
    if (letter == 'p') {
      for (KrollFunction k : new ArrayList<>(kept)) {
        k.call(new Object[] {method});
      }
    }
  }

  private static String text(char letter, String method, String json, KrollFunction callback) {
    act(letter, method, callback);
    switch (letter) {
      case 'n':
        return null;
      case 'h':
        return "h".repeat(1 << 20);
      case 'u':
        return "\uDC00a\uD800";
      case 'z':
        return "a\u0000b";
      case 'e':
        return "";
      default:
        return method + ":" + json;
    }
  }

  // --- the module's methods -----------------------------------------------------

  public void emitFeedback(String json, KrollFunction callback) {
    text(next(), "emitFeedback", json, callback);
  }

  public String getViewPointForFramePoint(String json, KrollFunction callback) {
    return text(next(), "getViewPointForFramePoint", json, callback);
  }

  public String getCurrentCameraState(String json, KrollFunction callback) {
    return text(next(), "getCurrentCameraState", json, callback);
  }

  public Boolean isTorchAvailable(String json, KrollFunction callback) {
    char letter = next();
    act(letter, "isTorchAvailable", callback);
    switch (letter) {
      case 'n':
        return null;
      case 'e':
        return Boolean.FALSE;
      default:
        return Boolean.TRUE;
    }
  }

  public void createContextFromJson(String json, KrollFunction callback) {
    text(next(), "createContextFromJson", json, callback);
  }

  public void updateContextFromJson(String json, KrollFunction callback) {
    text(next(), "updateContextFromJson", json, callback);
  }

  public String getViewQuadrilateralForFrameQuadrilateral(String json, KrollFunction callback) {
    return text(next(), "getViewQuadrilateralForFrameQuadrilateral", json, callback);
  }

  public String defaults() {
    return text(next(), "defaults", null, null);
  }

  public String getOpenSourceSoftwareLicenseInfo() {
    return text(next(), "getOpenSourceSoftwareLicenseInfo", null, null);
  }

  public String getDataCaptureVersion() {
    return text(next(), "getDataCaptureVersion", null, null);
  }

  public double selectZoomLevel(double level) {
    char letter = next();
    act(letter, "selectZoomLevel", null);
    switch (letter) {
      case 'n':
        return Double.NaN;
      case 'h':
        return Double.POSITIVE_INFINITY;
      case 'u':
        return -0.0;
      case 'z':
        return Double.MIN_VALUE;
      case 'e':
        return -Double.MAX_VALUE;
      default:
        return level * 2;
    }
  }
}
