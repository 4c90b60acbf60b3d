package com.velmora.ti.test;

import java.util.Map;
import java.util.TreeMap;
import org.appcelerator.kroll.KrollFunction;

/** A type-tagged text for what Java received, maps in key order. */
public final class Describe {
  private Describe() {}

  public static String describe(Object value) {
    if (value == null) return "null";
    if (value instanceof String) return "String(" + value + ")";
    if (value instanceof Boolean) return "Boolean(" + value + ")";
    if (value instanceof Double) return "Double(" + value + ")";
    if (value instanceof KrollFunction) return "KrollFunction";
    if (value instanceof Object[]) {
      StringBuilder out = new StringBuilder("[");
      Object[] items = (Object[]) value;
      for (int i = 0; i < items.length; i++) {
        if (i > 0) out.append(", ");
        out.append(describe(items[i]));
      }
      return out.append(']').toString();
    }
    if (value instanceof Map) {
      StringBuilder out = new StringBuilder(value.getClass().getSimpleName()).append('{');
      boolean first = true;
      for (Map.Entry<?, ?> entry : new TreeMap<Object, Object>((Map<?, ?>) value).entrySet()) {
        if (!first) out.append(", ");
        first = false;
        out.append(entry.getKey()).append('=').append(describe(entry.getValue()));
      }
      return out.append('}').toString();
    }
    return value.getClass().getName() + "(" + value + ")";
  }
}
