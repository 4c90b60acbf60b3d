package org.appcelerator.kroll.runtime.v8;

import java.io.PrintWriter;
import java.io.StringWriter;
import java.util.ArrayList;
import java.util.List;
import java.util.Map;

/** Work the runtime would otherwise do in many JNI calls. */
final class JNIHelpers {
  private JNIHelpers() {}

  static String stackTrace(Throwable throwable) {
    StringWriter text = new StringWriter();
    throwable.printStackTrace(new PrintWriter(text));
    return text.toString();
  }

  /**
   * [key0, value0, key1, value1, ...] with every key as its String.valueOf:
   * what iterating the map yields, whatever its size() says. A concurrent
   * map that another thread updates meanwhile (as its contract allows) gives
   * a weakly consistent snapshot.
   */
  static Object[] mapEntries(Map<?, ?> map) {
    List<Object> entries = new ArrayList<>(Math.max(0, Math.min(map.size(), 1 << 16)) * 2);
    for (Map.Entry<?, ?> entry : map.entrySet()) {
      entries.add(String.valueOf(entry.getKey()));
      entries.add(entry.getValue());
    }
    return entries.toArray();
  }
}
