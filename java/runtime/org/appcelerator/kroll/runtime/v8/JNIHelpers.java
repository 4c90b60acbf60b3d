package org.appcelerator.kroll.runtime.v8;

import java.io.PrintWriter;
import java.io.StringWriter;
import java.util.Map;

/** Work the runtime would otherwise do in many JNI calls. */
final class JNIHelpers {
  private JNIHelpers() {}

  static String stackTrace(Throwable throwable) {
    StringWriter text = new StringWriter();
    throwable.printStackTrace(new PrintWriter(text));
    return text.toString();
  }

  /** [key0, value0, key1, value1, ...] with every key as its String.valueOf. */
  static Object[] mapEntries(Map<?, ?> map) {
    Object[] entries = new Object[map.size() * 2];
    int i = 0;
    for (Map.Entry<?, ?> entry : map.entrySet()) {
      entries[i++] = String.valueOf(entry.getKey());
      entries[i++] = entry.getValue();
    }
    return entries;
  }
}
