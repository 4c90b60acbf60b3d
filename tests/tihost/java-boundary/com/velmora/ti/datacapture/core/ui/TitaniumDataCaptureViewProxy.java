package com.velmora.ti.datacapture.core.ui;

import java.util.ArrayList;
import java.util.Arrays;
import java.util.HashMap;
import java.util.List;
import java.util.Map;
import java.util.TreeMap;
import org.appcelerator.kroll.KrollFunction;
import org.appcelerator.titanium.proxy.TiViewProxy;

/**
 * A view proxy that tells what crosses the boundary: view[0] = value hands
 * Java a JavaScript value, and view[0] then reads how Java received it
 * ("<class> <value>"); view[1] = "<Java expression>" names one of the Java
 * values below, and view[1] then reads it as JavaScript receives it.
 */
public class TitaniumDataCaptureViewProxy extends TiViewProxy {
  private static final Map<String, Object> JAVA_VALUES = new HashMap<>();

  static {
    JAVA_VALUES.put("null", null);
    JAVA_VALUES.put("\"text\"", "text");
    JAVA_VALUES.put("Boolean.TRUE", Boolean.TRUE);
    JAVA_VALUES.put("Integer.valueOf(7)", Integer.valueOf(7));
    JAVA_VALUES.put("Long.valueOf(1L << 53)", Long.valueOf(1L << 53));
    JAVA_VALUES.put("Double.valueOf(2.5)", Double.valueOf(2.5));
    JAVA_VALUES.put("new Object[] {\"a\", 1, null}", new Object[] {"a", 1, null});
    JAVA_VALUES.put("new String[] {\"x\", \"y\"}", new String[] {"x", "y"});
    JAVA_VALUES.put("new int[] {1, 2}", new int[] {1, 2});
    JAVA_VALUES.put("new double[] {0.5}", new double[] {0.5});
    JAVA_VALUES.put("new long[] {3L}", new long[] {3L});
    JAVA_VALUES.put("new byte[] {-1, 2}", new byte[] {-1, 2});
    JAVA_VALUES.put("new boolean[] {true, false}", new boolean[] {true, false});
    JAVA_VALUES.put("new char[] {'h', 'i'}", new char[] {'h', 'i'});
    Map<String, Object> map = new TreeMap<>();
    map.put("k", "v");
    map.put("n", 1.5);
    JAVA_VALUES.put("a Map {k=v, n=1.5}", map);
    List<String> list = new ArrayList<>(Arrays.asList("a", "b"));
    JAVA_VALUES.put("a List [a, b]", list);
    JAVA_VALUES.put("new StringBuilder(\"sb\")", new StringBuilder("sb"));
  }

  private String received = "nothing yet";
  private String javaValue = "null";

  public TitaniumDataCaptureViewProxy() {}

  @Override
  public synchronized void setIndexedProperty(int index, Object value) {
    if (index == 0) {
      received = value == null ? "null" : value.getClass().getName() + " " + describe(value);
    } else if (index == 1) {
      javaValue = String.valueOf(value);
    }
  }

  @Override
  public synchronized Object getIndexedProperty(int index) {
    if (index == 0) return received;
    if (index == 1) {
      if (!JAVA_VALUES.containsKey(javaValue)) return "no Java value " + javaValue;
      return JAVA_VALUES.get(javaValue);
    }
    return null;
  }

  private static String describe(Object value) {
    if (value instanceof Object[]) return Arrays.deepToString((Object[]) value);
    if (value instanceof Map) {
      StringBuilder out = new StringBuilder("{");
      for (Map.Entry<?, ?> entry : new TreeMap<>((Map<?, ?>) value).entrySet()) {
        if (out.length() > 1) out.append(", ");
        out.append(entry.getKey()).append('=').append(describe(entry.getValue()));
      }
      return out.append('}').toString();
    }
    if (value instanceof KrollFunction) return "(a KrollFunction)";
    return String.valueOf(value);
  }
}
